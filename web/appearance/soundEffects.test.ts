/**
 * Whether a message sound plays, and where: the shell first, the page's
 * element when the shell declines, fails or is absent, nothing when the
 * effects are off.
 */
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { MemoryStorage } from "../server/testing/memoryStorage";
import { FakeShell, installFakeShell } from "../shell/testing/fakeShell";
import {
  areSoundEffectsEnabled,
  playSoundEffect,
  setSoundEffectsEnabled,
  SOUND_EFFECTS_KEY,
  type SoundEffectAudio,
} from "./soundEffects";

/** An element that records its plays and where each started. */
class RecordingAudio implements SoundEffectAudio {
  currentTime = 0.25;
  readonly startedAt: number[] = [];
  constructor(private readonly refuse = false) {}
  play(): Promise<void> {
    this.startedAt.push(this.currentTime);
    // The engine rejects with a DOMException; any rejection must stay silent.
    return this.refuse ? Promise.reject(new Error("NotAllowedError")) : Promise.resolve();
  }
}

let storage: MemoryStorage;
let removeShell: (() => void) | null = null;

beforeEach(() => {
  storage = new MemoryStorage();
  vi.stubGlobal("localStorage", storage);
});
afterEach(() => {
  removeShell?.();
  removeShell = null;
  vi.unstubAllGlobals();
});

function withShell(answer: (args: Record<string, unknown>) => unknown): FakeShell {
  const shell = new FakeShell().handle("play_sound", answer);
  removeShell = installFakeShell(shell);
  return shell;
}

describe("the sound-effects switch", () => {
  it.each<[string | null, boolean]>([
    [null, true],
    ["true", true],
    ["false", false],
    ["FALSE", true],
    ["0", true],
  ])("stored %j counts as on: %j", (stored, on) => {
    if (stored !== null) storage.setItem(SOUND_EFFECTS_KEY, stored);
    expect(areSoundEffectsEnabled()).toBe(on);
  });

  it("stores the texts true and false", () => {
    setSoundEffectsEnabled(false);
    expect(storage.getItem(SOUND_EFFECTS_KEY)).toBe("false");
    setSoundEffectsEnabled(true);
    expect(storage.getItem(SOUND_EFFECTS_KEY)).toBe("true");
  });
});

// The shell rejects with its error text.
// eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
const commandFails = () => Promise.reject("audio backend gone");

describe("playSoundEffect", () => {
  it.each<{
    case: string;
    off?: boolean;
    shell?: (args: Record<string, unknown>) => unknown;
    asked: boolean;
    page: boolean;
  }>([
    { case: "effects off", off: true, shell: () => false, asked: false, page: false },
    { case: "the shell played it", shell: () => true, asked: true, page: false },
    { case: "the shell declined", shell: () => false, asked: true, page: true },
    { case: "the command failed", shell: commandFails, asked: true, page: true },
    { case: "a truthy answer that is not true", shell: () => "yes", asked: true, page: true },
    { case: "outside the shell", asked: false, page: true },
  ])("$case", async ({ off, shell, asked, page }) => {
    if (off === true) storage.setItem(SOUND_EFFECTS_KEY, "false");
    const fake = shell === undefined ? null : withShell(shell);
    const audio = new RecordingAudio();
    await playSoundEffect("received", audio);
    expect(fake?.callsOf("play_sound").map((call) => call.args) ?? []).toEqual(asked ? [{ name: "received" }] : []);
    // The page's playback always starts from the beginning.
    expect(audio.startedAt).toEqual(page ? [0] : []);
  });

  it("stays silent without rejecting when the engine refuses to play", async () => {
    withShell(() => false);
    const audio = new RecordingAudio(true);
    await expect(playSoundEffect("sent", audio)).resolves.toBeUndefined();
    expect(audio.startedAt).toEqual([0]);
  });

  it("restarts an effect played twice from the beginning", async () => {
    withShell(() => false);
    const audio = new RecordingAudio();
    await playSoundEffect("sent", audio);
    audio.currentTime = 0.2;
    await playSoundEffect("sent", audio);
    expect(audio.startedAt).toEqual([0, 0]);
  });
});
