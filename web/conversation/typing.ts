// The user's typing state as the channel's members see it: "typing.start"
// once the text changes, repeated while the user keeps typing, and
// "typing.stop" once after a pause, an empty field, a send or leaving.
import type { TypingFrame } from "../server/rpcCatalogue";

export const TYPING_REPEAT_MS = 3_000;
export const TYPING_IDLE_MS = 3_000;

/** Sends one frame; the real-time client drops it while disconnected. */
export type SendTypingFrame = (frame: TypingFrame) => void;

export interface TypingSender {
  /** After every change of the composer text. */
  textChanged(text: string): void;
  /** Sends "typing.stop" when typing; harmless otherwise. */
  stopTyping(): void;
}

/** The typing state of one composer in `channelId`. */
export function createTypingSender(channelId: string, send: SendTypingFrame): TypingSender {
  let repeat: ReturnType<typeof setInterval> | null = null;
  let idle: ReturnType<typeof setTimeout> | null = null;
  let idleAt = 0;

  const frame = (type: TypingFrame["type"]) => send({ type, payload: { channel_id: channelId } });

  const stopTyping = () => {
    if (repeat === null) return;
    clearInterval(repeat);
    repeat = null;
    if (idle !== null) clearTimeout(idle);
    idle = null;
    frame("typing.stop");
  };

  const startTyping = () => {
    if (repeat !== null) return;
    frame("typing.start");
    repeat = setInterval(() => {
      // A repeat due with the pause's end is the pause's: no start just before the stop.
      if (Date.now() >= idleAt) stopTyping();
      else frame("typing.start");
    }, TYPING_REPEAT_MS);
  };

  return {
    textChanged(text) {
      if (text === "") {
        stopTyping();
        return;
      }
      startTyping();
      if (idle !== null) clearTimeout(idle);
      idleAt = Date.now() + TYPING_IDLE_MS;
      idle = setTimeout(stopTyping, TYPING_IDLE_MS);
    },
    stopTyping,
  };
}

/** The typing pill's text key and values, or null while nobody types. Names in the order they started. */
export function typingPillText(
  names: readonly string[],
): { key: string; values: Record<string, string | number> } | null {
  const [first, second] = names;
  if (first === undefined) return null;
  if (second === undefined) return { key: "chatArea.typingOne", values: { name: first } };
  if (names.length === 2) return { key: "chatArea.typingTwo", values: { name1: first, name2: second } };
  return { key: "chatArea.typingMany", values: { name: first, count: names.length - 1 } };
}

/** The list's extra end space while the typing pill shows, so it covers no message. */
export const TYPING_ACTIVE_EXTRA_PX = 28;
