/**
 * The call tones against a recording audio context: the graph each burst
 * builds, the envelope points, the three-second cycle, restarts and stops.
 */
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { MemoryStorage } from "../server/testing/memoryStorage";
import {
  setToneContextFactory,
  startIncomingRing,
  startRingback,
  stopIncomingRing,
  stopRingback,
  type ToneContext,
  type ToneGain,
  type ToneNode,
  type ToneOscillator,
  type ToneParam,
} from "./ringTones";
import { SOUND_EFFECTS_KEY } from "./soundEffects";

type Point = [kind: "set" | "ramp", value: number, time: number];

class FakeParam implements ToneParam {
  value: number;
  readonly points: Point[] = [];
  constructor(value: number) {
    this.value = value;
  }
  setValueAtTime(value: number, time: number): void {
    this.points.push(["set", value, time]);
  }
  linearRampToValueAtTime(value: number, time: number): void {
    this.points.push(["ramp", value, time]);
  }
}

class FakeNode implements ToneNode {
  readonly outputs: (ToneNode | ToneParam)[] = [];
  connect(destination: ToneNode | ToneParam): void {
    this.outputs.push(destination);
  }
}

class FakeGain extends FakeNode implements ToneGain {
  readonly gain = new FakeParam(1);
}

class FakeOscillator extends FakeNode implements ToneOscillator {
  type: OscillatorType = "square";
  readonly frequency = new FakeParam(440);
  started: number | null = null;
  stopped: number | null = null;
  start(when: number): void {
    this.started = when;
  }
  stop(when: number): void {
    this.stopped = when;
  }
}

class RecordingContext implements ToneContext {
  currentTime = 0;
  closed = false;
  readonly destination = new FakeNode();
  readonly gains: FakeGain[] = [];
  readonly oscillators: FakeOscillator[] = [];
  createGain(): FakeGain {
    const gain = new FakeGain();
    this.gains.push(gain);
    return gain;
  }
  createOscillator(): FakeOscillator {
    const oscillator = new FakeOscillator();
    this.oscillators.push(oscillator);
    return oscillator;
  }
  close(): Promise<void> {
    this.closed = true;
    return Promise.resolve();
  }
  /** The gains that feed the output: one per burst or tone. */
  envelopes(): FakeGain[] {
    return this.gains.filter((gain) => gain.outputs.includes(this.destination));
  }
}

let contexts: RecordingContext[];

/** Moves the audio clock and the page's timers on together. */
function advance(ms: number): void {
  for (const context of contexts) if (!context.closed) context.currentTime += ms / 1000;
  vi.advanceTimersByTime(ms);
}

beforeEach(() => {
  vi.useFakeTimers();
  contexts = [];
  setToneContextFactory(() => {
    const context = new RecordingContext();
    context.currentTime = 5;
    contexts.push(context);
    return context;
  });
});
afterEach(() => {
  stopIncomingRing();
  stopRingback();
  setToneContextFactory(null);
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

/** What one oscillator sounds, and where its signal goes (the gain's level). */
function voice(context: RecordingContext, oscillator: FakeOscillator) {
  const [target] = oscillator.outputs;
  const gain = context.gains.find((candidate) => candidate === target);
  return {
    type: oscillator.type,
    hz: oscillator.frequency.value,
    start: oscillator.started,
    stop: oscillator.stopped,
    level: gain?.gain.value,
  };
}

describe("incoming ring", () => {
  it("builds two bursts 1.2 s apart of three tones under a 20 Hz tremolo and an envelope", () => {
    startIncomingRing();
    expect(contexts).toHaveLength(1);
    const [context] = contexts;
    const envelopes = context.envelopes();
    expect(envelopes.map((gain) => gain.gain.points)).toEqual(
      [5, 6.2].map((t) => [
        ["set", 0, t],
        ["ramp", 1, t + 0.01],
        ["set", 1, t + 0.87],
        ["ramp", 0, t + 0.9],
      ]),
    );
    for (const [index, envelope] of envelopes.entries()) {
      const t = 5 + index * 1.2;
      // The tremolo: the one gain feeding this envelope, at 0.55 x 0.15, swung by 0.45 x 0.15 at 20 Hz.
      const tremolo = context.gains.filter((gain) => gain.outputs.includes(envelope));
      expect(tremolo).toHaveLength(1);
      expect(tremolo[0].gain.value).toBeCloseTo(0.0825, 10);
      const depth = context.gains.filter((gain) => gain.outputs.includes(tremolo[0].gain));
      expect(depth.map((gain) => gain.gain.value)).toEqual([expect.closeTo(0.0675, 10)]);
      const modulators = context.oscillators.filter((oscillator) => oscillator.outputs.includes(depth[0]));
      expect(modulators.map((oscillator) => voice(context, oscillator))).toEqual([
        { type: "sine", hz: 20, start: t, stop: t + 0.92, level: expect.closeTo(0.0675, 10) as number },
      ]);
      const tones = context.oscillators.filter((oscillator) => {
        const gain = context.gains.find((candidate) => oscillator.outputs.includes(candidate));
        return gain !== undefined && gain.outputs.includes(tremolo[0]);
      });
      expect(tones.map((oscillator) => voice(context, oscillator))).toEqual([
        { type: "sine", hz: 880, start: t, stop: t + 0.92, level: 1 },
        { type: "sine", hz: 1100, start: t, stop: t + 0.92, level: 0.8 },
        { type: "sine", hz: 1760, start: t, stop: t + 0.92, level: 0.3 },
      ]);
    }
    // Nothing else is built: four oscillators and six gains per burst.
    expect(context.oscillators).toHaveLength(8);
    expect(context.gains).toHaveLength(12);
  });

  it("repeats every 3 s on the audio clock", () => {
    startIncomingRing();
    const [context] = contexts;
    advance(2_999);
    expect(context.envelopes()).toHaveLength(2);
    advance(1);
    advance(3_000);
    const starts = context.envelopes().map((gain) => gain.gain.points[0][2]);
    expect(starts.map((t) => Math.round(t * 1000) / 1000)).toEqual([5, 6.2, 8, 9.2, 11, 12.2]);
  });

  it("sounds with the sound effects switched off", () => {
    const storage = new MemoryStorage();
    storage.setItem(SOUND_EFFECTS_KEY, "false");
    vi.stubGlobal("localStorage", storage);
    startIncomingRing();
    expect(contexts[0].envelopes()).toHaveLength(2);
  });

  it("started twice leaves one context ringing", () => {
    startIncomingRing();
    advance(500);
    startIncomingRing();
    expect(contexts.map((context) => context.closed)).toEqual([true, false]);
    advance(9_000);
    expect(contexts[0].envelopes()).toHaveLength(2);
    expect(contexts[1].envelopes()).toHaveLength(8);
  });

  it("stopped during the second burst closes the context and schedules nothing more", () => {
    startIncomingRing();
    advance(1_500);
    stopIncomingRing();
    expect(contexts[0].closed).toBe(true);
    advance(30_000);
    expect(contexts[0].envelopes()).toHaveLength(2);
    expect(vi.getTimerCount()).toBe(0);
    // A later stop, or a closing error, changes nothing.
    stopIncomingRing();
  });

  it("stays silent when no audio context can be made", () => {
    setToneContextFactory(null);
    vi.stubGlobal(
      "AudioContext",
      class {
        constructor() {
          throw new Error("no audio device");
        }
      },
    );
    expect(() => startIncomingRing()).not.toThrow();
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe("ringback", () => {
  it("sounds 440 and 480 Hz for one second every 3 s", () => {
    startRingback();
    const [context] = contexts;
    advance(3_000);
    const envelopes = context.envelopes();
    expect(envelopes.map((gain) => gain.gain.points)).toEqual(
      [5, 8].map((r) => [
        ["set", 0, r],
        ["ramp", 0.1, r + 0.05],
        ["set", 0.1, r + 0.95],
        ["ramp", 0, r + 1],
      ]),
    );
    expect(context.oscillators.map((oscillator) => voice(context, oscillator))).toEqual(
      [5, 8].flatMap((r) => [
        { type: "sine", hz: 440, start: r, stop: r + 1, level: 1 },
        { type: "sine", hz: 480, start: r, stop: r + 1, level: 1 },
      ]),
    );
    expect(context.oscillators.every((oscillator) => envelopes.includes(oscillator.outputs[0] as FakeGain))).toBe(true);
  });

  it("restarts cleanly and ends on stop, independently of the ring", () => {
    startRingback();
    startIncomingRing();
    startRingback();
    expect(contexts.map((context) => context.closed)).toEqual([true, false, false]);
    stopRingback();
    expect(contexts.map((context) => context.closed)).toEqual([true, false, true]);
    advance(6_000);
    expect(contexts[2].envelopes()).toHaveLength(1);
    expect(contexts[1].envelopes()).toHaveLength(6);
  });
});
