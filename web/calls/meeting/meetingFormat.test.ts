import { describe, expect, it } from "vitest";

import type { CallStream } from "../rtc";
import { ShellMediaStream, ShellMediaTrack } from "../rtc";
import { formatElapsed, hasLiveVideo, initialOf, meetingLink } from "./meetingFormat";

describe("formatElapsed", () => {
  it.each([
    [0, "00:00"],
    [123, "02:03"],
    [3599, "59:59"],
    [3600, "1:00:00"],
    [3723, "1:02:03"],
    [36_000 + 5, "10:00:05"],
    [-4, "00:00"],
  ])("%i s reads %s", (seconds, text) => {
    expect(formatElapsed(seconds)).toBe(text);
  });
});

describe("meetingLink", () => {
  it("puts the plain code under /m/ of the web site", () => {
    expect(meetingLink("k7hm4x", "https://site.test")).toBe("https://site.test/m/k7hm4x");
  });
});

function stream(...tracks: { kind: string; readyState: string; muted?: boolean }[]): CallStream {
  return { getVideoTracks: () => tracks.filter((track) => track.kind === "video") } as unknown as CallStream;
}

describe("hasLiveVideo", () => {
  it.each([
    ["no stream", null, false],
    ["sound only", stream({ kind: "audio", readyState: "live", muted: false }), false],
    ["a live picture", stream({ kind: "video", readyState: "live", muted: false }), true],
    ["a muted picture (no packets)", stream({ kind: "video", readyState: "live", muted: true }), false],
    ["an ended picture", stream({ kind: "video", readyState: "ended", muted: false }), false],
    [
      "one live among ended ones",
      stream({ kind: "video", readyState: "ended" }, { kind: "video", readyState: "live", muted: false }),
      true,
    ],
  ])("%s: %s", (_case, given, expected) => {
    expect(hasLiveVideo(given)).toBe(expected);
  });

  it("takes an engine track, which has no muted flag, as live until it ends", () => {
    const track = new ShellMediaTrack("video", "remote-v", { connection: 3 });
    const engineStream = new ShellMediaStream([track]);
    expect(hasLiveVideo(engineStream)).toBe(true);
    track.endFromEngine();
    expect(hasLiveVideo(engineStream)).toBe(false);
  });
});

describe("initialOf", () => {
  it.each([
    ["Ann", "A"],
    ["  bert", "b"],
    ["", "?"],
    ["🦊 Fox", "🦊"],
  ])("%j -> %s", (name, initial) => {
    expect(initialOf(name)).toBe(initial);
  });
});
