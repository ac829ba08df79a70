import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { captureVideoThumbnail } from "./videoThumbnail";

/** How the fake video behaves: its size, duration and the brightness of its frame at each time. */
interface Clip {
  width: number;
  height: number;
  duration: number;
  load: "frames" | "error" | "metadata only";
  brightness: (time: number) => number;
}

interface Engine {
  seeks: number[];
  /** The brightness and quality of each JPEG made, in order. */
  encoded: { brightness: number; quality: number | undefined; width: number; height: number }[];
  blobEncoder: "works" | "gives nothing";
  pixels: "readable" | "tainted";
}

class FakeVideo extends EventTarget {
  preload = "";
  muted = false;
  playsInline = false;
  crossOrigin: string | null = null;
  videoWidth = 0;
  videoHeight = 0;
  duration = Number.NaN;
  private time = 0;

  constructor(
    private readonly clip: Clip,
    private readonly engine: Engine,
  ) {
    super();
  }

  set src(value: string) {
    if (value === "") return;
    setTimeout(() => {
      if (this.clip.load === "error") {
        this.dispatchEvent(new Event("error"));
        return;
      }
      this.videoWidth = this.clip.width;
      this.videoHeight = this.clip.height;
      this.duration = this.clip.duration;
      if (this.clip.load === "frames") this.dispatchEvent(new Event("loadeddata"));
    }, 0);
  }

  get currentTime(): number {
    return this.time;
  }

  set currentTime(time: number) {
    this.time = time;
    // In milliseconds: 10 % of 3 s is 0.30000000000000004.
    this.engine.seeks.push(Math.round(time * 1000) / 1000);
    setTimeout(() => this.dispatchEvent(new Event("seeked")), 0);
  }

  brightnessNow(): number {
    return this.clip.brightness(Math.round(this.time * 1000) / 1000);
  }

  removeAttribute(): void {}
  load(): void {}
}

class FakeCanvas {
  width = 0;
  height = 0;
  brightness = 0;

  constructor(private readonly engine: Engine) {}

  getContext() {
    return {
      drawImage: (source: FakeVideo | FakeCanvas) => {
        this.brightness = source instanceof FakeVideo ? source.brightnessNow() : source.brightness;
      },
      getImageData: (_x: number, _y: number, width: number, height: number) => {
        if (this.engine.pixels === "tainted") throw new Error("SecurityError: the canvas has been tainted");
        return { data: new Uint8ClampedArray(width * height * 4).fill(this.brightness) };
      },
    };
  }

  private record(quality: number | undefined): void {
    this.engine.encoded.push({ brightness: this.brightness, quality, width: this.width, height: this.height });
  }

  toBlob(done: (blob: Blob | null) => void, type: string, quality?: number): void {
    if (this.engine.blobEncoder === "gives nothing") {
      done(null);
      return;
    }
    this.record(quality);
    done(new Blob([`frame ${this.brightness}`], { type }));
  }

  toDataURL(type: string, quality?: number): string {
    this.record(quality);
    return `data:${type};base64,${btoa(`frame ${this.brightness}`)}`;
  }
}

let engine: Engine;

function install(clip: Clip): void {
  vi.stubGlobal("document", {
    createElement: (tag: string) => (tag === "video" ? new FakeVideo(clip, engine) : new FakeCanvas(engine)),
  });
}

const clip = (brightness: Record<number, number>, overrides: Partial<Clip> = {}): Clip => ({
  width: 960,
  height: 540,
  duration: 3,
  load: "frames",
  brightness: (time) => brightness[time] ?? 0,
  ...overrides,
});

beforeEach(() => {
  engine = { seeks: [], encoded: [], blobEncoder: "works", pixels: "readable" };
  vi.stubGlobal("requestAnimationFrame", (step: () => void) => setTimeout(step, 0));
  vi.spyOn(console, "info").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("captureVideoThumbnail", () => {
  it.each([
    ["a bright first point", { 0.3: 200 }, [0.3], 200],
    ["a fade-in: the first point that reaches 40", { 0.3: 0, 0.75: 39, 1.5: 41, 2.25: 250 }, [0.3, 0.75, 1.5], 41],
    [
      "dark everywhere: the brightest point tried",
      { 0.3: 5, 0.75: 30, 1.5: 10, 2.25: 20, 1: 3 },
      [0.3, 0.75, 1.5, 2.25, 1],
      30,
    ],
  ])("%s", async (_, brightness, seeks, chosen) => {
    install(clip(brightness));
    const shot = await captureVideoThumbnail(new Blob(["video"]));
    expect(engine.seeks).toEqual(seeks);
    expect(shot).toMatchObject({ width: 960, height: 540 });
    expect(shot.blob?.type).toBe("image/jpeg");
    // Drawn at 480 px on the long side, at quality 0.85.
    expect(engine.encoded).toEqual([{ brightness: chosen, quality: 0.85, width: 480, height: 270 }]);
  });

  it("falls back to a data URL at 0.8 when the blob encoder gives nothing", async () => {
    engine.blobEncoder = "gives nothing";
    install(clip({ 0.3: 200 }));
    const shot = await captureVideoThumbnail("http://127.0.0.1:1/secret/clip.mp4");
    expect(engine.encoded).toEqual([{ brightness: 200, quality: 0.8, width: 480, height: 270 }]);
    expect(await shot.blob?.text()).toBe("frame 200");
  });

  it("takes the first frame whose pixels cannot be read", async () => {
    engine.pixels = "tainted";
    install(clip({ 0.3: 0 }));
    const shot = await captureVideoThumbnail("http://127.0.0.1:1/secret/clip.mp4");
    expect(engine.seeks).toEqual([0.3]);
    expect(shot.blob).not.toBeNull();
  });

  it("a video that cannot be loaded gives nothing", async () => {
    install(clip({}, { load: "error" }));
    expect(await captureVideoThumbnail(new Blob(["not a video"]))).toEqual({ blob: null, width: 0, height: 0 });
  });

  it("a video without size gives nothing", async () => {
    install(clip({ 0.3: 200 }, { width: 0, height: 0 }));
    expect(await captureVideoThumbnail(new Blob(["video"]))).toEqual({ blob: null, width: 0, height: 0 });
  });

  it("a video that never gives a frame yields nothing after 15 s, with its size", async () => {
    vi.useFakeTimers();
    install(clip({}, { load: "metadata only" }));
    const shot = captureVideoThumbnail(new Blob(["video"]));
    await vi.advanceTimersByTimeAsync(15_000);
    expect(await shot).toEqual({ blob: null, width: 960, height: 540 });
    expect(vi.mocked(console.warn).mock.calls.map(String)).toContain("[Upload] thumbnail: timed out waiting for frame");
  });
});
