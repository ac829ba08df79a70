// The two call tones, synthesised with Web Audio so no tone file ships:
// the incoming ring (two 0.9 s warbling bursts 1.2 s apart every 3 s) and
// the ringback while an outgoing call waits (one second of 440 + 480 Hz
// every 3 s). Each tone owns one audio context from start to stop; closing
// it silences whatever it had scheduled. They ignore the sound-effects
// switch: a call must be heard.

/** The parts of Web Audio the tones use. */
export interface ToneParam {
  value: number;
  setValueAtTime(value: number, time: number): unknown;
  linearRampToValueAtTime(value: number, time: number): unknown;
}

export interface ToneNode {
  /** To another node, or to a parameter it then drives (the tremolo's level). */
  connect(destination: ToneNode | ToneParam): unknown;
}

export interface ToneGain extends ToneNode {
  readonly gain: ToneParam;
}

export interface ToneOscillator extends ToneNode {
  type: OscillatorType;
  readonly frequency: ToneParam;
  start(when: number): void;
  stop(when: number): void;
}

export interface ToneContext {
  readonly currentTime: number;
  readonly destination: ToneNode;
  createGain(): ToneGain;
  createOscillator(): ToneOscillator;
  close(): Promise<void>;
}

export const TONE_CYCLE_MS = 3_000;

/** The incoming ring's tones: frequency in Hz and level. */
export const RING_PARTIALS: readonly (readonly [number, number])[] = [
  [880, 1],
  [1_100, 0.8],
  [1_760, 0.3],
];
export const RING_BURST_GAP_S = 1.2;
const RING_TREMOLO_HZ = 20;
/** The tremolo swings between 0.015 and 0.15: a base of 0.55 x 0.15 moved by 0.45 x 0.15. */
const RING_TREMOLO_BASE = 0.55 * 0.15;
const RING_TREMOLO_DEPTH = 0.45 * 0.15;

export const RINGBACK_HZ: readonly number[] = [440, 480];
const RINGBACK_LEVEL = 0.1;

function newContext(): ToneContext | null {
  try {
    // Looked up on each start, so the page's own AudioContext is used as it is then.
    return new globalThis.AudioContext();
  } catch {
    // No audio here: the tone stays silent.
    return null;
  }
}

let createContext: () => ToneContext | null = newContext;

/** Test seam: where the tones get their audio context (null: the web engine's). */
export function setToneContextFactory(factory: (() => ToneContext | null) | null): void {
  createContext = factory ?? newContext;
}

/** One sounding tone: its context and the timer of its next cycle. */
interface Tone {
  context: ToneContext;
  timer: ReturnType<typeof setTimeout> | null;
}

/** Runs `cycle` at once and then every three seconds, until the tone is stopped. */
class RepeatingTone {
  private current: Tone | null = null;

  constructor(private readonly cycle: (context: ToneContext, at: number) => void) {}

  start(): void {
    this.stop();
    const context = createContext();
    if (context === null) return;
    const tone: Tone = { context, timer: null };
    this.current = tone;
    const run = () => {
      if (this.current !== tone) return;
      this.cycle(context, context.currentTime);
      tone.timer = setTimeout(run, TONE_CYCLE_MS);
    };
    run();
  }

  stop(): void {
    const tone = this.current;
    if (tone === null) return;
    this.current = null;
    if (tone.timer !== null) clearTimeout(tone.timer);
    tone.context.close().catch(() => {
      // Already closed, or the engine lost it: either way it is silent.
    });
  }
}

function ringBurst(context: ToneContext, t: number): void {
  const envelope = context.createGain();
  envelope.gain.setValueAtTime(0, t);
  envelope.gain.linearRampToValueAtTime(1, t + 0.01);
  envelope.gain.setValueAtTime(1, t + 0.87);
  envelope.gain.linearRampToValueAtTime(0, t + 0.9);
  envelope.connect(context.destination);

  const tremolo = context.createGain();
  tremolo.gain.value = RING_TREMOLO_BASE;
  tremolo.connect(envelope);

  const modulator = context.createOscillator();
  modulator.type = "sine";
  modulator.frequency.value = RING_TREMOLO_HZ;
  const depth = context.createGain();
  depth.gain.value = RING_TREMOLO_DEPTH;
  modulator.connect(depth);
  depth.connect(tremolo.gain);

  const sources = [modulator];
  for (const [frequency, level] of RING_PARTIALS) {
    const oscillator = context.createOscillator();
    oscillator.type = "sine";
    oscillator.frequency.value = frequency;
    const gain = context.createGain();
    gain.gain.value = level;
    oscillator.connect(gain);
    gain.connect(tremolo);
    sources.push(oscillator);
  }
  for (const source of sources) {
    source.start(t);
    source.stop(t + 0.92);
  }
}

function ringbackTone(context: ToneContext, r: number): void {
  const gain = context.createGain();
  gain.gain.setValueAtTime(0, r);
  gain.gain.linearRampToValueAtTime(RINGBACK_LEVEL, r + 0.05);
  gain.gain.setValueAtTime(RINGBACK_LEVEL, r + 0.95);
  gain.gain.linearRampToValueAtTime(0, r + 1);
  gain.connect(context.destination);
  for (const frequency of RINGBACK_HZ) {
    const oscillator = context.createOscillator();
    oscillator.type = "sine";
    oscillator.frequency.value = frequency;
    oscillator.connect(gain);
    oscillator.start(r);
    oscillator.stop(r + 1);
  }
}

const incomingRing = new RepeatingTone((context, now) => {
  ringBurst(context, now);
  ringBurst(context, now + RING_BURST_GAP_S);
});
const ringback = new RepeatingTone(ringbackTone);

/** Rings for an incoming call; a ring already sounding starts over. */
export function startIncomingRing(): void {
  incomingRing.start();
}

export function stopIncomingRing(): void {
  incomingRing.stop();
}

/** Sounds while an outgoing call waits for an answer; restarts when already sounding. */
export function startRingback(): void {
  ringback.start();
}

export function stopRingback(): void {
  ringback.stop();
}
