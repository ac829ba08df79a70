// "View full" of a long text: the text in a window of its own, which can
// save it or hand it back to the main window for forwarding. One such
// window at a time; its hand-over record lives until it is gone.
import { normalizeMessage, type Message } from "../server/records";
import { closeWindowByLabel, createAuxWindow, openPageInBrowserWindow, readHandOff } from "./auxWindows";
import { removeHandOff, storeHandOff, windowsAvailable } from "./auxWindows";

export const FULLTEXT_WINDOW_LABEL = "fulltext";
export const FULLTEXT_DATA_KEY = "fulltext_data";
export const FULLTEXT_PAGE = "index.html#fulltext";
/** From the full-text window to the main one: the message to forward. */
export const FULLTEXT_FORWARD_EVENT = "fulltext:forward";

export interface FullTextHandOff {
  content: string;
  message: Message;
}

// The latest opening; a window of an earlier one that goes away leaves the
// newer hand-over alone.
let opening = 0;

export async function openFullTextWindow(content: string, message: Message, title: string): Promise<void> {
  const ticket = ++opening;
  const handOff: FullTextHandOff = { content, message };
  if (!windowsAvailable()) {
    console.error("[FullText] no window facility here, opening a browser window");
    storeHandOff(FULLTEXT_DATA_KEY, handOff);
    openPageInBrowserWindow(FULLTEXT_PAGE);
    return;
  }
  await closeWindowByLabel(FULLTEXT_WINDOW_LABEL).catch((error: unknown) => {
    console.error("[FullText] failed to close the open window:", error);
  });
  if (ticket !== opening) return;
  storeHandOff(FULLTEXT_DATA_KEY, handOff);
  try {
    await createAuxWindow(
      FULLTEXT_WINDOW_LABEL,
      {
        url: FULLTEXT_PAGE,
        title,
        width: 560,
        height: 640,
        minWidth: 360,
        minHeight: 320,
        resizable: true,
        decorations: true,
        focus: true,
        visible: true,
      },
      {
        onError: (error) => console.error("[FullText] WebviewWindow creation error:", error),
        onDestroyed: () => {
          if (ticket === opening) removeHandOff(FULLTEXT_DATA_KEY);
        },
      },
    );
  } catch (error) {
    console.error("[FullText] WebviewWindow open failed, opening a browser window:", error);
    storeHandOff(FULLTEXT_DATA_KEY, handOff);
    openPageInBrowserWindow(FULLTEXT_PAGE);
  }
}

/** The hand-over the window was opened with; null when missing or not a text with its message. */
export function readFullTextHandOff(): FullTextHandOff | null {
  const record = readHandOff(FULLTEXT_DATA_KEY);
  if (typeof record !== "object" || record === null) return null;
  const { content, message } = record as Record<string, unknown>;
  if (typeof content !== "string") return null;
  const normalized = normalizeMessage(message);
  return normalized === null ? null : { content, message: normalized };
}

/** The message a "fulltext:forward" event carries, or null for anything else. */
export function forwardedMessageOf(payload: unknown): Message | null {
  const message = normalizeMessage(payload);
  return message === null || message.id === "" ? null : message;
}
