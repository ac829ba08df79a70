// The open conversation as the real-program tests see it: opening a channel
// from the list, sending a text through the composer, the rows the list
// shows (all of them, scrolled through, since the list only renders what is
// near its viewport), and the program's cache database.
import { join } from "node:path";

import { waitForChatHeader, waitInPage } from "./appShell.js";
import { APP_IDENTIFIER } from "./program.js";
import { querySqlite, type Row } from "./sqlite.js";
import { waitFor } from "./wait.js";
import type { WebDriverSession } from "./webdriver.js";

export interface ShownMessage {
  /** The message id: a stored message's own id, "pending_" + the client id for one on its way. */
  id: string;
  text: string;
  /** A failed text's retry mark or a failed file card. */
  failed: boolean;
  /** The read count of an own message; null when it shows none. */
  unread: string | null;
  /** A file card's name while it is on its way. */
  pendingFile: string | null;
}

// One row as read in the page; `row` is bound by the caller.
const ROW_FIELDS = `({
  id: row.id.replace(/^msg-/, ""),
  text: (row.querySelector(".message-text") ?? row.querySelector(".message"))?.textContent ?? "",
  failed: row.querySelector(".message-failed, .pending-file-retry") !== null,
  unread: row.querySelector(".message-unread-count")?.textContent ?? null,
  pendingFile: row.querySelector(".pending-file-card .pending-file-name")?.textContent ?? null,
})`;

// The rows rendered now, top first.
const VISIBLE_SCRIPT = `
const scroller = document.querySelector(".chat-messages");
if (scroller === null) return null;
return [...scroller.querySelectorAll(".message-row[id^='msg-']")]
  .map((row) => ({ row, top: row.getBoundingClientRect().top }))
  .sort((a, b) => a.top - b.top)
  .map(({ row }) => ${ROW_FIELDS});
`;

/** The rows the list renders now, top first; null when no list is shown. */
export async function visibleMessages(driven: WebDriverSession): Promise<ShownMessage[] | null> {
  return (await driven.executeSync(VISIBLE_SCRIPT)) as ShownMessage[] | null;
}

// Scrolls to the top until the list says the conversation begins there (older
// pages load on the way), then down in half-viewport steps. Each step's rows
// overlap the step before, so they chain into one order even when rows take
// their measured heights on the way. Ends at the bottom again.
const ALL_SCRIPT = `
const done = arguments[arguments.length - 1];
const scroller = document.querySelector(".chat-messages");
if (scroller === null) { done(null); return; }
const settle = () => new Promise((resolve) => setTimeout(resolve, 120));
const visible = () => [...scroller.querySelectorAll(".message-row[id^='msg-']")]
  .map((row) => ({ row, top: row.getBoundingClientRect().top }))
  .sort((a, b) => a.top - b.top)
  .map(({ row }) => ${ROW_FIELDS});
(async () => {
  // As a hand on the scrollbar: the list then lets go of its bottom when
  // moved away from it (an offset set by script alone is not the user's).
  scroller.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
  for (let i = 0; i < 60 && document.querySelector(".messages-start") === null; i++) {
    scroller.scrollTop = 0;
    await settle();
  }
  // Read here: further down the start marker leaves the rendered rows.
  const start = document.querySelector(".messages-start") !== null;
  const order = [];
  const byId = new Map();
  let guard = 0;
  for (;;) {
    let at = -1;
    for (const shown of visible()) {
      byId.set(shown.id, shown);
      const known = order.indexOf(shown.id);
      if (known >= 0) at = known;
      else order.splice(++at, 0, shown.id);
    }
    const bottom = scroller.scrollTop + scroller.clientHeight >= scroller.scrollHeight - 1;
    if (bottom || ++guard > 400) break;
    scroller.scrollTop += Math.max(40, Math.floor(scroller.clientHeight / 2));
    await settle();
  }
  scroller.scrollTop = scroller.scrollHeight;
  done({ rows: order.map((id) => byId.get(id)), start });
})().catch((error) => done({ error: String(error) }));
`;

/** Every row of the open conversation, oldest first, read by scrolling the list through. */
export async function allMessages(driven: WebDriverSession): Promise<ShownMessage[]> {
  await driven.setTimeouts({ script: 90_000 });
  const answer = (await driven.executeAsync(ALL_SCRIPT)) as
    { rows: ShownMessage[]; start: boolean } | { error: string } | null;
  if (answer === null) throw new Error("no message list is shown");
  if ("error" in answer) throw new Error(`reading the list failed: ${answer.error}`);
  if (!answer.start) throw new Error("the list never reached the beginning of the conversation");
  return answer.rows;
}

/** Opens a channel by its row in the channel list and waits for its header and list. */
export async function openChannel(driven: WebDriverSession, channelId: string, headerName: string): Promise<void> {
  await waitInPage(
    driven,
    `const row = document.querySelector('.channel-item[data-channel-id="' + arguments[0] + '"]');
     if (row === null) return false;
     row.click();
     return true;`,
    `the channel row ${channelId}`,
    { args: [channelId] },
  );
  await waitForChatHeader(driven, headerName);
  await waitInPage(driven, `return document.querySelector(".chat-messages") !== null;`, "the message list");
}

/** Types the text into the composer as the user would (a React-controlled field) and presses send. */
export async function sendText(driven: WebDriverSession, text: string): Promise<void> {
  await waitInPage(
    driven,
    `const field = document.querySelector("textarea.chat-textarea");
     const button = document.querySelector(".send-button");
     if (field === null || button === null || field.disabled) return false;
     const setValue = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set;
     setValue.call(field, arguments[0]);
     field.dispatchEvent(new Event("input", { bubbles: true }));
     return true;`,
    "the composer",
    { args: [text] },
  );
  await waitInPage(
    driven,
    `const button = document.querySelector(".send-button");
     if (button === null || button.disabled) return false;
     button.click();
     return true;`,
    "the send button",
  );
}

/** Clicks the first element matching `selector` inside the row of that message id; answers whether there was one. */
export async function clickInRow(driven: WebDriverSession, messageId: string, selector: string): Promise<boolean> {
  return (await driven.executeSync(
    `const element = document.getElementById("msg-" + arguments[0])?.querySelector(arguments[1]);
     if (element == null) return false;
     element.click();
     return true;`,
    [messageId, selector],
  )) as boolean;
}

/** The program's cache database in a session's configuration directory. */
export function cacheFile(configHome: string): string {
  return join(configHome, APP_IDENTIFIER, "halvoren.db");
}

/**
 * Reads the cache while the program may be running: the database is in WAL
 * mode, so a second reader sees what the program has committed. A write in
 * progress can hold the lock for a moment; the read is then repeated.
 */
export async function readCache(file: string, sql: string): Promise<Row[]> {
  let last: unknown = null;
  return waitFor(
    async () => {
      try {
        return await querySqlite(file, sql);
      } catch (error) {
        last = error;
        if (String(error).includes("locked") || String(error).includes("busy")) return null;
        throw error;
      }
    },
    { timeoutMs: 10_000, intervalMs: 200, what: "a read of the cache", detail: () => String(last) },
  );
}
