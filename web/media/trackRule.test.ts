import { describe, expect, it } from "vitest";

import { trackRuleRefusal, type TrackUse } from "./trackRule";

const video = { id: "video" };
const audio = { id: "audio" };
type Track = typeof video;

function use(isValid: boolean, utilized: Track[], discarded: [Track, string][] = []): TrackUse<Track> {
  return {
    isValid,
    utilizedTracks: utilized,
    discardedTracks: discarded.map(([track, reason]) => ({ track, reason })),
  };
}

describe("the track rule: no upload loses its picture or its sound", () => {
  it.each<[string, TrackUse<Track>, Track | null, RegExp | null]>([
    ["both tracks carried", use(true, [video, audio]), audio, null],
    ["a silent video carried", use(true, [video]), null, null],
    // The toolkit calls this valid: the video alone still makes a file.
    [
      "sound dropped as undecodable",
      use(true, [video], [[audio, "undecodable_source_codec"]]),
      audio,
      /audio track.*undecodable_source_codec/,
    ],
    [
      "sound dropped, nothing to encode it with",
      use(true, [video], [[audio, "no_encodable_target_codec"]]),
      audio,
      /audio track/,
    ],
    [
      "the picture dropped, the sound kept",
      use(true, [audio], [[video, "undecodable_source_codec"]]),
      audio,
      /video track/,
    ],
    [
      "declared invalid",
      use(false, [], [[video, "no_encodable_target_codec"]]),
      null,
      /^invalid conversion.*no_encodable_target_codec/,
    ],
  ])("%s", (_, conversion, sourceAudio, refusal) => {
    const answer = trackRuleRefusal(conversion, video, sourceAudio);
    if (refusal === null) expect(answer).toBeNull();
    else expect(answer).toMatch(refusal);
  });
});
