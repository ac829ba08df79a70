/**
 * The built-in effects in the page: each file is read and decoded once and
 * played as a buffer through one shared audio context, which is suspended
 * once nothing sounds. Outside the shell, so the page always plays.
 */
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { MemoryStorage } from "../server/testing/memoryStorage";

class FakeSource {
  buffer: unknown = null;
  onended: (() => void) | null = null;
  started = false;
  stopped = false;
  connect<T>(node: T): T {
    return node;
  }
  start(): void {
    this.started = true;
  }
  stop(): void {
    if (!this.started) throw new Error("InvalidStateError");
    this.stopped = true;
    this.end();
  }
  end(): void {
    queueMicrotask(() => this.onended?.());
  }
}

class FakeContext {
  static made: FakeContext[] = [];
  readonly destination = {};
  currentTime = 0;
  state = "running";
  readonly sources: FakeSource[] = [];
  readonly gains: { gain: { value: number } }[] = [];
  readonly decoded: number[] = [];
  constructor() {
    FakeContext.made.push(this);
  }
  decodeAudioData(data: ArrayBuffer): Promise<{ bytes: number }> {
    this.decoded.push(data.byteLength);
    return Promise.resolve({ bytes: data.byteLength });
  }
  createBufferSource(): FakeSource {
    const source = new FakeSource();
    this.sources.push(source);
    return source;
  }
  createGain() {
    const gain = { gain: { value: 1 }, connect: <T>(node: T) => node };
    this.gains.push(gain);
    return gain;
  }
  resume(): Promise<void> {
    this.state = "running";
    return Promise.resolve();
  }
  suspend(): Promise<void> {
    this.state = "suspended";
    return Promise.resolve();
  }
}

let fetched: string[];
let failNext: boolean;

beforeEach(() => {
  vi.resetModules();
  FakeContext.made = [];
  fetched = [];
  failNext = false;
  vi.stubGlobal("localStorage", new MemoryStorage());
  vi.stubGlobal("AudioContext", FakeContext);
  vi.stubGlobal("fetch", (path: string) => {
    fetched.push(path);
    if (failNext) {
      failNext = false;
      return Promise.resolve(new Response(null, { status: 404 }));
    }
    return Promise.resolve(new Response(new Uint8Array(path.length)));
  });
});
afterEach(() => vi.unstubAllGlobals());

const effects = () => import("./soundEffects");
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("the built-in effects", () => {
  it("read and decode each file once and restart an effect played again", async () => {
    const { playReceivedSound, playSentSound } = await effects();
    await playReceivedSound();
    await playReceivedSound();
    await playSentSound();
    const [context] = FakeContext.made;
    expect(FakeContext.made).toHaveLength(1);
    expect(fetched).toEqual(["/sounds/message_received.wav", "/sounds/message_sent.wav"]);
    expect(context?.decoded).toHaveLength(2);
    expect(context?.gains.map((gain) => gain.gain.value)).toEqual([0.4, 0.4, 0.5]);
    // The second received play stopped the first; the sent one overlaps it.
    expect(context?.sources.map((source) => [source.started, source.stopped])).toEqual([
      [true, true],
      [true, false],
      [true, false],
    ]);
  });

  it("suspend the context only once no effect sounds", async () => {
    const { playReceivedSound, playSentSound } = await effects();
    await playReceivedSound();
    await playSentSound();
    const context = FakeContext.made[0];
    const [received, sent] = context?.sources ?? [];
    received?.end();
    await settle();
    expect(context?.state).toBe("running");
    sent?.end();
    await settle();
    expect(context?.state).toBe("suspended");
    await playSentSound();
    expect(context?.state).toBe("running");
  });

  it("stay silent when the file cannot be read, and read it again on the next play", async () => {
    const { playReceivedSound } = await effects();
    failNext = true;
    await expect(playReceivedSound()).resolves.toBeUndefined();
    expect(FakeContext.made[0]?.sources).toHaveLength(0);
    await playReceivedSound();
    expect(fetched).toEqual(["/sounds/message_received.wav", "/sounds/message_received.wav"]);
    expect(FakeContext.made[0]?.sources.map((source) => source.started)).toEqual([true]);
  });

  it("stay silent where the engine has no audio context", async () => {
    vi.stubGlobal("AudioContext", undefined);
    const { playReceivedSound } = await effects();
    await expect(playReceivedSound()).resolves.toBeUndefined();
    expect(fetched).toEqual([]);
  });
});
