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
 * A built-in effect file. The web engine's media player refuses the page's
 * own scheme, so the file is read once, on first use, and handed to the
 * element as a blob URL; where it cannot be read the element gets the path.
 */
function builtInEffect(path: string, volume: number): SoundEffectAudio {
  const element = typeof Audio === "undefined" ? null : new Audio();
  if (element !== null) {
    element.preload = "auto";
    element.volume = volume;
  }
  let source: Promise<void> | null = null;
  const attach = async (audio: HTMLAudioElement): Promise<void> => {
    try {
      const response = await fetch(path);
      if (!response.ok) throw new Error(`${path}: ${response.status}`);
      audio.src = URL.createObjectURL(await response.blob());
    } catch {
      audio.src = path;
    }
  };
  return {
    get currentTime() {
      return element?.currentTime ?? 0;
    },
    set currentTime(seconds: number) {
      if (element !== null && element.src !== "") element.currentTime = seconds;
    },
    async play() {
      if (element === null) return;
      source ??= attach(element);
      await source;
      await element.play();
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
