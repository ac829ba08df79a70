import { readFileSync } from "node:fs";

import { ALL_FORMATS, BufferSource, Input } from "mediabunny";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { FakeShell, installFakeShell } from "../shell/testing/fakeShell";
import { FAKE_CACHE_DIR, FakeFiles } from "./testing/fakeFiles";
import { installFakeFileHandles, type FakeFileHandles } from "./testing/fakeFileHandles";
import { downscaleVideo } from "./videoPreparation";

const fixture = (name: string) => new Uint8Array(readFileSync(new URL(`./testing/${name}`, import.meta.url)));
const H264_AAC = fixture("clip-160x90-h264-aac.mp4");
// Speex is a sound the toolkit does not know: it can only drop it.
const VP9_SPEEX = fixture("clip-160x90-vp9-speex.mkv");

/** A mono 16-bit WAV of `samples` silent samples: a file with sound and no picture. */
function wav(samples: number): Uint8Array {
  const bytes = new Uint8Array(44 + samples * 2);
  const view = new DataView(bytes.buffer);
  const text = (at: number, value: string) => [...value].forEach((c, i) => view.setUint8(at + i, c.charCodeAt(0)));
  text(0, "RIFF");
  view.setUint32(4, 36 + samples * 2, true);
  text(8, "WAVEfmt ");
  view.setUint32(16, 16, true);
  view.setUint16(20, 1, true);
  view.setUint16(22, 1, true);
  view.setUint32(24, 8000, true);
  view.setUint32(28, 16000, true);
  view.setUint16(32, 2, true);
  view.setUint16(34, 16, true);
  text(36, "data");
  view.setUint32(40, samples * 2, true);
  return bytes;
}

const OUT = `${FAKE_CACHE_DIR}/video_out/`;
const outputs = (files: FakeFiles) => [...files.files.keys()].filter((path) => path.startsWith(OUT));

let shell: FakeShell;
let uninstall: () => void;

beforeEach(() => {
  shell = new FakeShell();
  uninstall = installFakeShell(shell);
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  uninstall();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("downscaleVideo without WebCodecs", () => {
  it("gives nothing at once and touches no file", async () => {
    expect(await downscaleVideo({ file: new Blob([H264_AAC]), name: "clip.mp4" }, () => {})).toBeNull();
    expect(shell.calls).toEqual([]);
  });
});

describe("downscaleVideo", () => {
  let files: FakeFiles;
  let handles: FakeFileHandles;
  beforeEach(() => {
    vi.stubGlobal("VideoEncoder", { isConfigSupported: () => Promise.resolve({ supported: true }) });
    files = new FakeFiles(shell);
    handles = installFakeFileHandles(shell, files);
    files.put("/home/user/Videos/clip.mov", H264_AAC);
    files.put("/home/user/Videos/speex.mkv", VP9_SPEEX);
    files.put("/home/user/Videos/tone.wav", wav(4000));
    files.put("/home/user/Videos/broken.mp4", "not a video at all, only text");
  });

  async function tracksOf(bytes: Uint8Array) {
    const input = new Input({ formats: ALL_FORMATS, source: new BufferSource(bytes) });
    const video = await input.getPrimaryVideoTrack();
    const audio = await input.getPrimaryAudioTrack();
    return { video: await video?.getCodec(), audio: await audio?.getCodec() };
  }

  it.each([
    ["a path", { path: "/home/user/Videos/clip.mov", name: "clip.mov" }],
    ["an in-memory file", { file: new Blob([H264_AAC]), name: "clip.mov" }],
  ])(
    "carries a small video from %s into a new MP4 in the cache with both tracks, without scaling",
    async (_, source) => {
      const progress: number[] = [];
      const result = await downscaleVideo(source, (ratio) => progress.push(ratio));

      expect(result).toMatchObject({ name: "clip.mp4", width: 160, height: 90 });
      const written = files.files.get(result?.path ?? "");
      expect(result?.path.startsWith(OUT)).toBe(true);
      expect(written?.length).toBe(result?.size);
      expect(await tracksOf(written ?? new Uint8Array(0))).toEqual({ video: "avc", audio: "aac" });
      expect(progress.at(-1)).toBe(1);
      expect(handles.open()).toBe(0);
    },
  );

  it("never asks the file for more than a range at a time", async () => {
    await downscaleVideo({ path: "/home/user/Videos/clip.mov", name: "clip.mov" }, () => {});
    expect(shell.callsOf("plugin:fs|read_file")).toEqual([]);
    expect(shell.callsOf("plugin:fs|read").length).toBeGreaterThan(0);
  });

  it.each([
    // The toolkit would call a video-only file valid; the upload would lose its sound.
    ["a video whose sound cannot be carried", "/home/user/Videos/speex.mkv", /audio track would be lost/],
    ["a file with sound and no picture", "/home/user/Videos/tone.wav", /no video track/],
    ["a file that is no video", "/home/user/Videos/broken.mp4", /failed → 원본 전송/],
  ])("gives nothing for %s and leaves no file behind", async (_, path, logged) => {
    expect(await downscaleVideo({ path, name: "x" }, () => {})).toBeNull();
    expect(outputs(files)).toEqual([]);
    expect(handles.open()).toBe(0);
    const lines = [console.warn, console.error].flatMap((log) =>
      vi.mocked(log).mock.calls.map((call) => String(call[0])),
    );
    expect(lines.some((line) => logged.test(line))).toBe(true);
  });

  it("a missing source gives nothing", async () => {
    expect(await downscaleVideo({ path: "/home/user/Videos/gone.mp4", name: "gone.mp4" }, () => {})).toBeNull();
    expect(outputs(files)).toEqual([]);
  });
});
