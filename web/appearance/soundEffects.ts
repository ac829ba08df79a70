// The two message sound effects. The shell is asked first, since a desktop
// may play its own system sounds; where it declines (this platform always
// does) or cannot be asked, the built-in file plays in the page.
import { invoke } from "../shell/core";

export type SoundName = "sent" | "received";

/** Local storage: "false" switches the effects off; anything else, or nothing, means on. */
export const SOUND_EFFECTS_KEY = "soundEffectsEnabled";

/** What an effect needs of an audio element. */
export interface SoundEffectAudio {
  currentTime: number;
  play(): Promise<void>;
}

function webStorage(): Storage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

export function areSoundEffectsEnabled(): boolean {
  try {
    return webStorage()?.getItem(SOUND_EFFECTS_KEY) !== "false";
  } catch {
    return true;
  }
}

export function setSoundEffectsEnabled(on: boolean): void {
  try {
    webStorage()?.setItem(SOUND_EFFECTS_KEY, on ? "true" : "false");
  } catch {
    // Storage refused: the effects keep their current setting.
  }
}

/** Plays `name` natively, or else `audio` from its start. Never rejects: a refused playback is silence. */
export async function playSoundEffect(name: SoundName, audio: SoundEffectAudio): Promise<void> {
  if (!areSoundEffectsEnabled()) return;
  let playedByShell = false;
  try {
    playedByShell = (await invoke("play_sound", { name })) === true;
  } catch {
    // Outside the shell, or the command failed: the page plays it.
  }
  if (playedByShell) return;
  try {
    audio.currentTime = 0;
    await audio.play();
  } catch {
    // No audio device, or the engine refused: silence, as intended.
  }
}

/**
 * The audio context both built-in effects play through, made on the first
 * play; null where the engine has none. It is suspended while neither
 * effect sounds, so the engine's audio output runs only while one does.
 */
let effectsContext: AudioContext | null | undefined;
let soundingEffects = 0;

function sharedEffectsContext(): AudioContext | null {
  if (effectsContext === undefined) {
    try {
      effectsContext = typeof AudioContext === "function" ? new AudioContext() : null;
    } catch {
      effectsContext = null;
    }
  }
  return effectsContext;
}

function effectEnded(context: AudioContext): void {
  soundingEffects -= 1;
  if (soundingEffects === 0)
    context.suspend().catch(() => {
      // Closed by the engine meanwhile: nothing sounds either way.
    });
}

/**
 * A built-in effect file, decoded once on first use and played as a buffer.
 * Not through a media element: this engine's media player locks the page
 * for good when the page is torn down (a reload, the window closing) while
 * the player's streaming thread waits on the page's thread, which a busy
 * page makes likely right after a message arrived. A decoded buffer has no
 * player behind it. A file that could not be read or decoded is tried again
 * on the next play.
 */
function builtInEffect(path: string, volume: number): SoundEffectAudio {
  let decoded: Promise<AudioBuffer> | null = null;
  let sounding: AudioBufferSourceNode | null = null;
  let startedAt = 0;
  const decode = async (context: AudioContext): Promise<AudioBuffer> => {
    const response = await fetch(path);
    if (!response.ok) throw new Error(`${path}: ${response.status}`);
    return context.decodeAudioData(await response.arrayBuffer());
  };
  return {
    get currentTime() {
      return sounding === null ? 0 : Math.max(0, (effectsContext?.currentTime ?? 0) - startedAt);
    },
    // Only the rewind to the start is ever asked for: the sounding copy stops
    // and the next play starts from the beginning.
    set currentTime(_seconds: number) {
      sounding?.stop();
      sounding = null;
    },
    async play() {
      const context = sharedEffectsContext();
      if (context === null) return;
      decoded ??= decode(context);
      let buffer: AudioBuffer;
      try {
        buffer = await decoded;
      } catch (error) {
        decoded = null;
        throw error;
      }
      sounding?.stop();
      sounding = null;
      await context.resume();
      const source = context.createBufferSource();
      source.buffer = buffer;
      const gain = context.createGain();
      gain.gain.value = volume;
      source.connect(gain).connect(context.destination);
      source.onended = () => {
        if (sounding === source) sounding = null;
        effectEnded(context);
      };
      source.start();
      soundingEffects += 1;
      sounding = source;
      startedAt = context.currentTime;
    },
  };
}

const SENT = builtInEffect("/sounds/message_sent.wav", 0.5);
const RECEIVED = builtInEffect("/sounds/message_received.wav", 0.4);

/** After the user sent a message, a sticker or an open-chat message. */
export function playSentSound(): Promise<void> {
  return playSoundEffect("sent", SENT);
}

/** When a message from someone else arrives. */
export function playReceivedSound(): Promise<void> {
  return playSoundEffect("received", RECEIVED);
}
