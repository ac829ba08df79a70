// Who is speaking: each speaker's audio level, every tick, against a
// threshold, held for a while after the last loud window so that short
// words do not flicker. In the program the engine measures the level of
// each track; in a browser an analyser per speaker does.
import type { CallStream, CallTrack } from "../rtc";
import { hasEngineLevel, type MeetingAnalyser, type MeetingAudio } from "./meetingMedia";

export const SPEAKING_TICK_MS = 200;
export const SPEAKING_THRESHOLD = 0.045;
export const SPEAKING_HOLD_MS = 900;

interface Meter {
  stream: CallStream;
  track: CallTrack;
  analyser: MeetingAnalyser | null;
}

export class SpeakingDetector {
  private readonly meters = new Map<string, Meter>();
  private readonly speakingUntil = new Map<string, number>();
  private audio: MeetingAudio | null = null;
  private audioFailed = false;

  constructor(
    private readonly makeAudio: () => MeetingAudio | null,
    private readonly now: () => number,
  ) {}

  /** False (and a resume asked for) while the audio context is not running: the tick is skipped. */
  ready(): boolean {
    if (this.audio === null || this.audio.running) return true;
    this.audio.resume();
    return false;
  }

  /** Whether `key` counts as speaking, after reading the level of `track` of `stream`. */
  speaking(key: string, stream: CallStream, track: CallTrack): boolean {
    const level = this.level(key, stream, track);
    const now = this.now();
    if (level > SPEAKING_THRESHOLD) this.speakingUntil.set(key, now + SPEAKING_HOLD_MS);
    return (this.speakingUntil.get(key) ?? 0) > now;
  }

  forget(key: string): void {
    this.meters.get(key)?.analyser?.release();
    this.meters.delete(key);
    this.speakingUntil.delete(key);
  }

  close(): void {
    for (const key of [...this.meters.keys()]) this.forget(key);
    this.speakingUntil.clear();
    this.audio?.close();
    this.audio = null;
  }

  private level(key: string, stream: CallStream, track: CallTrack): number {
    if (hasEngineLevel(track)) return track.level;
    let meter = this.meters.get(key);
    // A republish or a new device brings a new stream or track: a meter
    // left on the old one would read silence for good.
    if (meter !== undefined && (meter.stream !== stream || meter.track !== track)) {
      this.forget(key);
      meter = undefined;
    }
    if (meter === undefined) {
      meter = { stream, track, analyser: this.analyserFor(stream) };
      this.meters.set(key, meter);
    }
    return meter.analyser?.read() ?? 0;
  }

  private analyserFor(stream: CallStream): MeetingAnalyser | null {
    if (this.audio === null && !this.audioFailed) {
      try {
        this.audio = this.makeAudio();
        this.audio?.resume();
      } catch (error) {
        console.warn("[meeting] no audio context, no speaking detection", error);
      }
      if (this.audio === null) this.audioFailed = true;
    }
    if (this.audio === null) return null;
    try {
      return this.audio.analyse(stream);
    } catch (error) {
      console.warn("[meeting] analyser failed", error);
      return null;
    }
  }
}
