import { describe, expect, it, vi } from "vitest";
import type { IceServer } from "../../server/featureRecords";
import { ShellMediaStream, ShellMediaTrack } from "../rtc";
import { ANALYSER_FFT_SIZE, contextAudio, rmsOfBytes, shapeMeetingIceServers } from "./meetingMedia";
import { SPEAKING_THRESHOLD, SpeakingDetector } from "./speaking";
import { FakeAudio } from "./testing/fakeMeetingEngine";

describe("a meeting's ICE servers", () => {
  it.each<[string, IceServer[], ReturnType<typeof shapeMeetingIceServers>]>([
    ["STUN alone", [{ urls: ["stun:s.example:19302"] }], [{ urls: ["stun:s.example:19302"] }]],
    [
      "TURN with its credential",
      [{ urls: ["turn:t.example", "turns:t.example:443"], username: "u", credential: "c" }],
      [{ urls: ["turn:t.example", "turns:t.example:443"], username: "u", credential: "c" }],
    ],
    [
      "a user name without credential",
      [{ urls: ["turn:t.example"], username: "u" }],
      [{ urls: ["turn:t.example"], username: "u" }],
    ],
    ["a credential without user name", [{ urls: ["turn:t.example"], credential: "c" }], [{ urls: ["turn:t.example"] }]],
    ["schemes in capitals", [{ urls: ["STUN:s.example"] }], [{ urls: ["STUN:s.example"] }]],
    [
      "other schemes dropped, and entries left empty with them",
      [{ urls: ["https://x.example", "stun:s.example"] }, { urls: ["http://y.example", "stunx.example"] }],
      [{ urls: ["stun:s.example"] }],
    ],
  ])("%s", (_name, servers, shaped) => {
    expect(shapeMeetingIceServers(servers)).toEqual(shaped);
  });
});

describe("levels", () => {
  it.each([
    ["silence", new Uint8Array(256).fill(128), 0],
    [
      "full swing",
      Uint8Array.from({ length: 256 }, (_, i) => (i % 2 === 0 ? 0 : 255)),
      Math.sqrt((1 + (127 / 128) ** 2) / 2),
    ],
    ["empty", new Uint8Array(0), 0],
  ])("RMS of %s", (_name, samples, rms) => {
    expect(rmsOfBytes(samples)).toBeCloseTo(rms, 6);
  });

  it("reads the whole window of a browser analyser", () => {
    const windows: number[] = [];
    const analyser = {
      fftSize: 2048,
      getByteTimeDomainData(samples: Uint8Array) {
        windows.push(samples.length);
        // Speech only in the second half of the window.
        samples.fill(128);
        samples.fill(200, samples.length / 2);
      },
    };
    const context = {
      state: "running",
      createMediaStreamSource: () => ({ connect() {}, disconnect() {} }),
      createAnalyser: () => analyser,
    } as unknown as AudioContext;
    const reader = contextAudio(context).analyse({} as MediaStream);
    expect(reader.read()).toBeGreaterThan(SPEAKING_THRESHOLD);
    expect(windows).toEqual([ANALYSER_FFT_SIZE]);
  });
});

describe("the speaking detector", () => {
  const browserStream = (track: object) =>
    ({ getAudioTracks: () => [track], getTracks: () => [track] }) as unknown as MediaStream;
  const browserTrack = () => ({ kind: "audio" }) as unknown as MediaStreamTrack;

  it("makes a new analyser when a person's stream or audio track changes", () => {
    const audio = new FakeAudio();
    const detector = new SpeakingDetector(
      () => audio,
      () => 0,
    );
    const first = browserTrack();
    const firstStream = browserStream(first);
    detector.speaking("p", firstStream, first);
    detector.speaking("p", firstStream, first);
    expect(audio.analysed).toEqual([firstStream]);
    const secondStream = browserStream(first);
    audio.levels.set(secondStream, 0.3);
    expect(detector.speaking("p", secondStream, first)).toBe(true);
    const secondTrack = browserTrack();
    detector.speaking("p", secondStream, secondTrack);
    expect(audio.analysed).toEqual([firstStream, secondStream, secondStream]);
  });

  it("reads the engine's level without any audio context", () => {
    let made = 0;
    const detector = new SpeakingDetector(
      () => {
        made++;
        return new FakeAudio();
      },
      () => 0,
    );
    const track = new ShellMediaTrack("audio");
    track.receiveLevel(0.05);
    expect(detector.speaking("p", new ShellMediaStream([track]), track)).toBe(true);
    expect(made).toBe(0);
  });

  it("goes without detection when no audio context can be made", () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const detector = new SpeakingDetector(
      () => {
        throw new Error("no audio");
      },
      () => 0,
    );
    const track = browserTrack();
    expect(detector.speaking("p", browserStream(track), track)).toBe(false);
    expect(detector.ready()).toBe(true);
  });
});
