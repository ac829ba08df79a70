import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeShell, installFakeShell } from "../../shell/testing/fakeShell";
import { FrameReader, MAX_FRAME, type EncodedFrame } from "./frames";
import { ShellMediaTrack } from "./shellTracks";
import { attachVideo, drawCover, VideoFeed, type DecoderFactory, type Picture } from "./video";

function encode(frames: { key: boolean; timestamp: number; data: number[] }[]): Uint8Array {
  const size = frames.reduce((sum, f) => sum + 16 + f.data.length, 0);
  const out = new Uint8Array(size);
  const view = new DataView(out.buffer);
  let at = 0;
  for (const frame of frames) {
    view.setUint32(at, frame.data.length, true);
    view.setUint32(at + 4, frame.key ? 1 : 0, true);
    view.setBigUint64(at + 8, BigInt(frame.timestamp), true);
    out.set(frame.data, at + 16);
    at += 16 + frame.data.length;
  }
  return out;
}

const key = (timestamp: number) => ({ key: true, timestamp, data: [0x9d, 1, 0x2a, timestamp & 0xff] });
const delta = (timestamp: number) => ({ key: false, timestamp, data: [timestamp & 0xff] });

describe("the engine's video stream as frames", () => {
  const stream = encode([key(1), delta(2), { key: false, timestamp: 2 ** 40, data: [] }, key(4)]);

  it.each([1, 5, 16, 17, 21, stream.length])("comes whole from chunks of %i bytes", (size) => {
    const reader = new FrameReader();
    const frames: EncodedFrame[] = [];
    for (let at = 0; at < stream.length; at += size) frames.push(...reader.push(stream.slice(at, at + size)));
    expect(frames.map((f) => [f.key, f.timestamp, Array.from(f.data)])).toEqual([
      [true, 1, [0x9d, 1, 0x2a, 1]],
      [false, 2, [2]],
      [false, 2 ** 40, []],
      [true, 4, [0x9d, 1, 0x2a, 4]],
    ]);
  });

  it("refuses a length no frame has", () => {
    const header = new Uint8Array(16);
    new DataView(header.buffer).setUint32(0, MAX_FRAME + 1, true);
    expect(() => new FrameReader().push(header)).toThrow(RangeError);
  });
});

// A stream the test feeds chunk by chunk, and knows when it was cancelled.
function liveStream() {
  let controller!: ReadableStreamDefaultController<Uint8Array>;
  const state = { cancelled: false };
  const stream = new ReadableStream<Uint8Array>({
    start: (c) => {
      controller = c;
    },
    cancel: () => {
      state.cancelled = true;
    },
  });
  return {
    stream,
    state,
    send: (...frames: Parameters<typeof encode>[0]) => controller.enqueue(encode(frames)),
    raw: (bytes: Uint8Array) => controller.enqueue(bytes),
    end: () => controller.close(),
  };
}

// A decoder that decodes what it is given at once, unless held.
function fakeDecoders() {
  const made: { decoded: number[]; closed: boolean; fail: (error: unknown) => void }[] = [];
  const pictures: { timestamp: number; closed: number }[] = [];
  const control = { queue: 0 };
  const factory: DecoderFactory = (output, fail) => {
    const record = { decoded: [] as number[], closed: false, fail };
    made.push(record);
    return {
      decode: (frame) => {
        record.decoded.push(frame.timestamp);
        const picture = { timestamp: frame.timestamp, closed: 0 };
        pictures.push(picture);
        output({
          source: {} as CanvasImageSource,
          width: 640,
          height: 480,
          close: () => {
            picture.closed += 1;
          },
        });
      },
      get queueSize() {
        return control.queue;
      },
      close: () => {
        record.closed = true;
      },
    };
  };
  return { factory, made, pictures, control };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("a video feed", () => {
  it("decodes from the first key frame on, for every canvas, closing each picture once", async () => {
    const live = liveStream();
    const decoders = fakeDecoders();
    const feed = new VideoFeed(() => Promise.resolve(live.stream), decoders.factory);
    const seen: number[][] = [[], []];
    feed.add((p: Picture) => seen[0].push(p.width));
    feed.add((p: Picture) => seen[1].push(p.height));
    live.send(delta(1), key(2), delta(3));
    await settle();
    expect(decoders.made[0].decoded).toEqual([2, 3]);
    expect(seen).toEqual([
      [640, 640],
      [480, 480],
    ]);
    expect(decoders.pictures.every((p) => p.closed === 1)).toBe(true);
  });

  it("skips to the next key frame when the decoder falls behind or fails", async () => {
    const live = liveStream();
    const decoders = fakeDecoders();
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const feed = new VideoFeed(() => Promise.resolve(live.stream), decoders.factory);
    feed.add(() => {});
    live.send(key(1));
    await settle();
    decoders.control.queue = 10;
    live.send(delta(2));
    await settle();
    decoders.control.queue = 0;
    live.send(delta(3), key(4), delta(5));
    await settle();
    expect(decoders.made[0].decoded).toEqual([1, 4, 5]);

    decoders.made[0].fail(new Error("broken frame"));
    live.send(delta(6), key(7));
    await settle();
    expect(decoders.made).toHaveLength(2);
    expect(decoders.made[1].decoded).toEqual([7]);
  });

  it("stops, cancelling the engine's stream, when the last canvas goes", async () => {
    const live = liveStream();
    const decoders = fakeDecoders();
    const onStop = vi.fn();
    const feed = new VideoFeed(() => Promise.resolve(live.stream), decoders.factory, onStop);
    const sink = () => {};
    feed.add(sink);
    live.send(key(1));
    await settle();
    feed.remove(sink);
    await settle();
    expect(live.state.cancelled).toBe(true);
    expect(decoders.made[0].closed).toBe(true);
    expect(onStop).toHaveBeenCalledTimes(1);
    expect(feed.active).toBe(false);
  });

  it.each([
    ["the stream ends", (live: ReturnType<typeof liveStream>) => live.end()],
    [
      "the stream carries a length no frame has",
      (live: ReturnType<typeof liveStream>) => {
        const header = new Uint8Array(16);
        new DataView(header.buffer).setUint32(0, MAX_FRAME + 1, true);
        live.raw(header);
      },
    ],
  ])("stops when %s", async (_name, finish) => {
    const live = liveStream();
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const onStop = vi.fn();
    const feed = new VideoFeed(() => Promise.resolve(live.stream), fakeDecoders().factory, onStop);
    feed.add(() => {});
    finish(live);
    await settle();
    expect(onStop).toHaveBeenCalledTimes(1);
    expect(feed.active).toBe(false);
  });
});

function fakeCanvas(clientWidth: number, clientHeight: number) {
  const calls: { transform: number[]; rect: number[] }[] = [];
  let transform: number[] = [];
  const context = {
    setTransform: (...values: number[]) => {
      transform = values;
    },
    drawImage: (_source: unknown, ...rect: number[]) => calls.push({ transform, rect }),
  };
  const canvas = { clientWidth, clientHeight, width: 300, height: 150, getContext: () => context };
  return { canvas: canvas as unknown as HTMLCanvasElement, calls };
}

describe("drawing to cover the canvas", () => {
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    ["a wide tile", 200, 100, 1, false, [200, 100], [1, 0, 0, 1, 0, 0], [0, -25, 200, 150]],
    ["a tall tile, mirrored", 100, 200, 1, true, [100, 200], [-1, 0, 0, 1, 100, 0], [-83.33, 0, 266.67, 200]],
    ["a dense screen", 200, 100, 2, false, [400, 200], [1, 0, 0, 1, 0, 0], [0, -50, 400, 300]],
    ["a canvas not laid out", 0, 0, 1, false, [640, 480], [1, 0, 0, 1, 0, 0], [0, 0, 640, 480]],
  ])("%s", (_name, width, height, ratio, mirrored, backing, transform, rect) => {
    vi.stubGlobal("devicePixelRatio", ratio);
    const { canvas, calls } = fakeCanvas(width, height);
    expect(drawCover(canvas, {} as CanvasImageSource, 640, 480, mirrored)).toBe(true);
    expect([canvas.width, canvas.height]).toEqual(backing);
    expect(calls[0].transform).toEqual(transform);
    calls[0].rect.forEach((value, i) => expect(value).toBeCloseTo(rect[i], 1));
  });
});

describe("attaching engine tracks to canvases", () => {
  let shell: FakeShell;
  let uninstall: () => void;
  let streams: ReturnType<typeof liveStream>[];

  beforeEach(() => {
    shell = new FakeShell();
    uninstall = installFakeShell(shell);
    streams = [];
    shell.handle("plugin:rtc|open_video", () => {
      const live = liveStream();
      streams.push(live);
      return live.stream;
    });
    shell.handle("plugin:rtc|stop_track", () => null);
  });
  afterEach(() => uninstall());

  it("opens a remote track's picture once for every canvas of this window, until the last goes", async () => {
    const track = new ShellMediaTrack("video", "remote-video-1", { connection: 3 });
    const decoders = fakeDecoders();
    const tile = fakeCanvas(180, 240);
    const full = fakeCanvas(800, 600);
    const first = vi.fn();
    const detachTile = attachVideo(track, tile.canvas, { mirrored: false, onFirstFrame: first }, decoders.factory);
    const detachFull = attachVideo(track, full.canvas, {}, decoders.factory);
    await settle();
    expect(shell.callsOf("plugin:rtc|open_video").map((c) => c.args)).toEqual([{ id: 3, track: "remote-video-1" }]);
    streams[0].send(key(1), delta(2));
    await settle();
    expect([tile.calls.length, full.calls.length]).toEqual([2, 2]);
    expect(first).toHaveBeenCalledTimes(1);
    detachTile();
    expect(streams[0].state.cancelled).toBe(false);
    detachFull();
    await settle();
    expect(streams[0].state.cancelled).toBe(true);

    attachVideo(track, tile.canvas, {}, decoders.factory);
    await settle();
    expect(streams).toHaveLength(2);
  });

  it("ends the own camera's picture when the track stops, and shows nothing of an ended or audio track", async () => {
    const camera = new ShellMediaTrack("video", "capture-video-1", { captured: true });
    attachVideo(camera, fakeCanvas(180, 240).canvas, { mirrored: true }, fakeDecoders().factory);
    await settle();
    expect(shell.callsOf("plugin:rtc|open_video").map((c) => c.args)).toEqual([{ track: "capture-video-1" }]);
    camera.stop();
    await settle();
    expect(streams[0].state.cancelled).toBe(true);

    attachVideo(camera, fakeCanvas(10, 10).canvas, {}, fakeDecoders().factory);
    attachVideo(new ShellMediaTrack("audio"), fakeCanvas(10, 10).canvas, {}, fakeDecoders().factory);
    await settle();
    expect(shell.callsOf("plugin:rtc|open_video")).toHaveLength(1);
  });
});
