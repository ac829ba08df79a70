import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { remoteAudioFor } from "./remoteAudio";
import type { CallPeerConnection, CallStream } from "./rtc";

// Just enough of a browser's streams and media elements to watch what plays.
class FakeStream {
  constructor(private readonly tracks: { id: string; kind: string }[] = []) {}
  getAudioTracks() {
    return this.tracks.filter((track) => track.kind === "audio");
  }
}

interface FakeElement {
  autoplay: boolean;
  muted: boolean;
  srcObject: FakeStream | null;
  play: () => Promise<void>;
  pause: () => void;
}

let elements: FakeElement[];

beforeEach(() => {
  elements = [];
  vi.stubGlobal("MediaStream", FakeStream);
  vi.stubGlobal("document", {
    createElement: () => {
      const element: FakeElement = {
        autoplay: false,
        muted: false,
        srcObject: null,
        play: vi.fn(() => Promise.resolve()),
        pause: vi.fn(),
      };
      elements.push(element);
      return element;
    },
  });
});
afterEach(() => vi.unstubAllGlobals());

const browserConnection = {} as CallPeerConnection;
const stream = (...tracks: [string, string][]) =>
  new FakeStream(tracks.map(([id, kind]) => ({ id, kind }))) as unknown as CallStream;

describe("remote audio in a browser", () => {
  it("plays only the audio tracks in one element, again only when they change, and mutes it", () => {
    const audio = remoteAudioFor(browserConnection);
    audio.setMuted(true);
    audio.play(stream(["v", "video"]));
    expect(elements).toHaveLength(0);

    audio.play(stream(["a", "audio"], ["v", "video"]));
    audio.play(stream(["a", "audio"], ["v", "video"]));
    expect(elements).toHaveLength(1);
    const [element] = elements;
    expect(element.srcObject?.getAudioTracks().map((track) => track.id)).toEqual(["a"]);
    expect(element.play).toHaveBeenCalledTimes(1);
    expect(element.muted).toBe(true);

    audio.setMuted(false);
    expect(element.muted).toBe(false);
    audio.stop();
    expect(element.srcObject).toBeNull();
    expect(element.pause).toHaveBeenCalled();
  });
});
