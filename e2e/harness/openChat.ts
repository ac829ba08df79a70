// The open-chat tab and room as the real-program tests see them: buttons
// found by the text a user reads, the tab's rows, the room's message rows,
// the composer, pop-up menus, the window's focus and pictures of the screen.
import { mkdirSync } from "node:fs";
import { join } from "node:path";

import { waitInPage } from "./appShell.js";
import { runChecked, runCommand } from "./command.js";
import type { Json } from "./json.js";
import type { TestSession } from "./session.js";
import { sleep, waitFor } from "./wait.js";
import type { WebDriverSession } from "./webdriver.js";
import { mappedWindows, screenshot } from "./x11.js";

// In the page: the visible, enabled control inside `scope` (a selector,
// the document when empty) whose text, label or title is `text`; the last
// one wins, since a pop-up opened later lies over what was there before.
const FIND_CONTROL = `
const findControl = (scope, text, exact) => {
  const roots = scope === "" ? [document] : [...document.querySelectorAll(scope)];
  const matches = (value) => {
    const trimmed = (value ?? "").replace(/\\s+/g, " ").trim();
    return exact ? trimmed === text : trimmed.includes(text);
  };
  const controls = "button, [role=button], [role=tab], [role=menuitem], [role=option], a, label, .oc-row";
  const found = roots.flatMap((root) =>
    [...(root !== document && root.matches(controls) ? [root] : []), ...root.querySelectorAll(controls)]
      .filter((el) => el.getClientRects().length > 0 && !el.disabled && el.getAttribute("aria-disabled") !== "true")
      .filter((el) => matches(el.textContent) || matches(el.getAttribute("aria-label")) || matches(el.getAttribute("title"))),
  );
  return found.at(-1) ?? null;
};
`;

export interface ClickOptions {
  /** Only inside elements matching this selector. */
  within?: string;
  /** Match a part of the text rather than all of it. */
  partial?: boolean;
  timeoutMs?: number;
}

/** Clicks the control a user would know by `text` once it is shown and enabled. */
export async function clickText(
  driven: WebDriverSession,
  text: string,
  { within = "", partial = false, timeoutMs }: ClickOptions = {},
): Promise<void> {
  await waitInPage(
    driven,
    `${FIND_CONTROL}
     const control = findControl(arguments[0], arguments[1], !arguments[2]);
     if (control === null) return false;
     control.click();
     return true;`,
    `"${text}"${within === "" ? "" : ` in ${within}`}`,
    { args: [within, text, partial], timeoutMs },
  );
}

/** Whether such a control is shown now (enabled or not is not asked). */
export async function controlShown(driven: WebDriverSession, text: string, within = ""): Promise<boolean> {
  return (await driven.executeSync(
    `const roots = arguments[0] === "" ? [document] : [...document.querySelectorAll(arguments[0])];
     return roots.some((root) => [...root.querySelectorAll("button, [role=button], [role=tab], [role=menuitem], a")]
       .some((el) => el.getClientRects().length > 0 &&
         [el.textContent, el.getAttribute("aria-label"), el.getAttribute("title")]
           .some((value) => (value ?? "").replace(/\\s+/g, " ").trim() === arguments[1])));`,
    [within, text],
  )) as boolean;
}

/** Waits until an element matching `selector` shows `text` (a part of its text). */
export async function waitForText(
  driven: WebDriverSession,
  selector: string,
  text: string,
  timeoutMs = 20_000,
): Promise<void> {
  await waitInPage(
    driven,
    `return [...document.querySelectorAll(arguments[0])]
       .some((el) => el.getClientRects().length > 0 && el.textContent.replace(/\\s+/g, " ").includes(arguments[1]));`,
    `"${text}" in ${selector}`,
    { args: [selector, text], timeoutMs },
  );
}

/** Sets a React-controlled field's value as typing would (the native setter, then an input event). */
export async function fillField(driven: WebDriverSession, selector: string, value: string): Promise<void> {
  await waitInPage(
    driven,
    `const field = [...document.querySelectorAll(arguments[0])].filter((el) => el.getClientRects().length > 0).at(-1);
     if (field === undefined || field.disabled) return false;
     const prototype = field instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
     Object.getOwnPropertyDescriptor(prototype, "value").set.call(field, arguments[1]);
     field.dispatchEvent(new Event("input", { bubbles: true }));
     return true;`,
    `the field ${selector}`,
    { args: [selector, value] },
  );
}

/** Shows the open-chat tab of the sidebar. */
export async function openOpenChatTab(driven: WebDriverSession): Promise<void> {
  await waitInPage(
    driven,
    `const tab = document.querySelector('.sidebar-tab[data-tab="openchat"]');
     if (tab === null) return false;
     tab.click();
     return true;`,
    "the open-chat tab button",
  );
}

export interface ShownRoomRow {
  name: string;
  text: string;
  selected: boolean;
  unread: string | null;
}

/** The tab's rows (joined rooms, browse results, requests, DMs), top first. */
export async function shownRows(driven: WebDriverSession): Promise<ShownRoomRow[]> {
  return (await driven.executeSync(
    `return [...document.querySelectorAll(".oc-row")]
       .filter((row) => row.getClientRects().length > 0)
       .map((row) => ({
         name: (row.querySelector(".oc-row-name, .oc-name, strong, b") ?? row).textContent.trim(),
         text: row.textContent.replace(/\\s+/g, " ").trim(),
         selected: row.classList.contains("selected"),
         unread: row.querySelector(".oc-unread")?.textContent ?? null,
       }));`,
  )) as ShownRoomRow[];
}

export interface ShownOcMessage {
  id: string;
  /** The bubble's text (a summary such as "Sticker" for content it does not show). */
  text: string;
  /** The centred notice of a hidden message or of one from a blocked person; null otherwise. */
  notice: string | null;
  /** Addresses of the pictures in the row. */
  images: string[];
  /** The number of photos in a photo grid; 0 without one. */
  photos: number;
  /** The placeholder of a send on its way. */
  pending: boolean;
}

// One row as read in the page; `row` is bound by the caller. The text is
// the bubble's without its time and reaction chips, which would run into
// the message's last word.
const MESSAGE_FIELDS = `({
  id: row.getAttribute("data-id"),
  text: (() => {
    const bubble = (row.querySelector(".oc-bubble") ?? row).cloneNode(true);
    bubble.querySelectorAll(".oc-time, .oc-reactions").forEach((el) => el.remove());
    return bubble.textContent.replace(/\\s+/g, " ").trim();
  })(),
  notice: row.classList.contains("oc-notice-row") || row.querySelector(".oc-notice-row") !== null
    ? row.textContent.replace(/\\s+/g, " ").trim()
    : null,
  images: [...row.querySelectorAll("img")].map((image) => image.getAttribute("src") ?? ""),
  photos: row.querySelector(".oc-photos")?.children.length ?? 0,
  pending: (row.getAttribute("data-id") ?? "").startsWith("pending_"),
})`;

/** The open room's message rows, oldest first; null when no room is shown. */
export async function shownMessages(driven: WebDriverSession): Promise<ShownOcMessage[] | null> {
  return (await driven.executeSync(
    `const list = document.querySelector(".oc-messages");
     if (list === null) return null;
     return [...list.querySelectorAll("[data-id]")].map((row) => ${MESSAGE_FIELDS});`,
  )) as ShownOcMessage[] | null;
}

/** Waits until the rows satisfy `check`; answers them. */
export async function waitForMessages(
  driven: WebDriverSession,
  check: (rows: ShownOcMessage[]) => boolean,
  what: string,
  timeoutMs = 20_000,
): Promise<ShownOcMessage[]> {
  let last: ShownOcMessage[] | null = null;
  return waitFor(
    async () => {
      last = await shownMessages(driven);
      return last !== null && check(last) ? last : null;
    },
    {
      timeoutMs,
      intervalMs: 150,
      what,
      detail: () => `last rows: ${JSON.stringify(last?.map((row) => row.notice ?? row.text))}`,
    },
  );
}

/** Types into the room's composer and presses its send button. */
export async function sendInRoom(driven: WebDriverSession, text: string): Promise<void> {
  await fillField(driven, ".oc-composer textarea", text);
  await clickText(driven, "Send", { within: ".oc-composer" });
}

// In the page: a right click on the bubble of message `id`, as the user's.
const OPEN_MENU = `
const openMenu = (id) => {
  const row = document.querySelector('.oc-messages [data-id="' + id + '"]');
  const target = row?.querySelector(".oc-bubble") ?? row;
  if (target == null) return false;
  target.scrollIntoView({ block: "center" });
  const r = target.getBoundingClientRect();
  target.dispatchEvent(new MouseEvent("contextmenu", {
    bubbles: true, cancelable: true, button: 2, clientX: r.left + 6, clientY: r.top + 6,
  }));
  return true;
};
`;

/**
 * Runs a context-menu entry of a message. The menu is opened again until
 * the entry is there: which entries it has follows what the page knows
 * (the owner's entries appear once it has heard that the user owns the room).
 */
export async function messageMenuEntry(driven: WebDriverSession, messageId: string, entry: string): Promise<void> {
  await waitInPage(
    driven,
    `${FIND_CONTROL}
     ${OPEN_MENU}
     const control = findControl("", arguments[1], true);
     if (control !== null && control.closest(".oc-messages [data-id]") === null) {
       control.click();
       return true;
     }
     openMenu(arguments[0]);
     return false;`,
    `the entry "${entry}" of message ${messageId}'s menu`,
    { args: [messageId, entry] },
  );
}

/** The text of the notice dialog shown now, or null. */
export async function shownNotice(driven: WebDriverSession): Promise<string | null> {
  return (await driven.executeSync(
    `const dialogs = [...document.querySelectorAll(".modal-overlay")].filter((el) => el.getClientRects().length > 0);
     return dialogs.at(-1)?.textContent.replace(/\\s+/g, " ").trim() ?? null;`,
  )) as string | null;
}

/** Waits for a dialog holding `text`, then presses its button `button`. */
export async function answerDialog(driven: WebDriverSession, text: string, button: string): Promise<void> {
  await waitForText(driven, ".modal-overlay", text);
  await clickText(driven, button, { within: ".modal-overlay" });
}

/** Presses the main button (confirm, or the only one of a notice) of the confirmation holding `text`. */
export async function confirmModal(driven: WebDriverSession, text: string): Promise<void> {
  await waitInPage(
    driven,
    `const overlay = [...document.querySelectorAll(".modal-overlay")]
       .filter((el) => el.getClientRects().length > 0 && el.textContent.includes(arguments[0]))
       .at(-1);
     const button = overlay?.querySelector(".prompt-modal-actions button.danger, .prompt-modal-actions button.primary")
       ?? [...(overlay?.querySelectorAll(".prompt-modal-actions button") ?? [])].at(-1);
     if (button == null || button.disabled) return false;
     button.click();
     return true;`,
    `the confirmation "${text}"`,
    { args: [text] },
  );
  await waitInPage(
    driven,
    `return ![...document.querySelectorAll(".modal-overlay")].some((el) => el.textContent.includes(arguments[0]));`,
    `the confirmation "${text}" to close`,
    { args: [text] },
  );
}

/** Presses Escape where the page listens for it (the topmost dialog closes). */
export async function pressEscape(driven: WebDriverSession): Promise<void> {
  await driven.executeSync(
    `(document.activeElement ?? document.body).dispatchEvent(
       new KeyboardEvent("keydown", { key: "Escape", code: "Escape", bubbles: true, cancelable: true }));`,
  );
}

/** Scrolls the message list to its top once (older pages load from there). */
export async function scrollMessagesToTop(driven: WebDriverSession): Promise<void> {
  await driven.executeSync(
    `const list = document.querySelector(".oc-messages");
     if (list !== null) {
       list.scrollTop = 0;
       list.dispatchEvent(new Event("scroll"));
     }`,
  );
}

/** Scrolls up until `check` holds for the rows (each step lets a page load). */
export async function scrollUpUntil(
  driven: WebDriverSession,
  check: (rows: ShownOcMessage[]) => boolean,
  what: string,
): Promise<ShownOcMessage[]> {
  return waitFor(
    async () => {
      const rows = await shownMessages(driven);
      if (rows !== null && check(rows)) return rows;
      await scrollMessagesToTop(driven);
      return null;
    },
    { timeoutMs: 30_000, intervalMs: 300, what },
  );
}

// Top-level windows shown now, by id.
async function visibleWindows(env: NodeJS.ProcessEnv): Promise<number[]> {
  const found = await runCommand("xdotool", ["search", "--onlyvisible", "--maxdepth", "1", "--name", ""], env);
  return found.stdout.split("\n").filter(Boolean).map(Number);
}

/**
 * Chooses every file of `folder` through the composer's attach menu. The
 * program's own open dialog (no desktop portal here) is answered as a user
 * would: the folder typed into its location bar, then all its files
 * selected. A file input, should the composer use one, gets the files from
 * WebDriver instead: under automation the engine answers its chooser itself.
 */
export async function pickPhotosInRoom(
  session: TestSession,
  driven: WebDriverSession,
  folder: string,
  files: readonly string[],
): Promise<void> {
  const env = session.env;
  const input = (await driven.client.request("POST", `/session/${driven.id}/elements`, {
    using: "css selector",
    value: ".oc-composer input[type=file]",
  })) as Record<string, string>[];
  const element = input[0] === undefined ? undefined : Object.values(input[0])[0];
  if (element !== undefined) {
    await driven.client.request("POST", `/session/${driven.id}/element/${element}/value`, {
      text: files.map((name) => join(folder, name)).join("\n"),
    });
    return;
  }
  const before = new Set(await visibleWindows(env));
  await clickText(driven, "Photo", { within: ".oc-composer" });
  const dialog = await waitFor(async () => (await visibleWindows(env)).find((id) => !before.has(id)) ?? null, {
    timeoutMs: 15_000,
    what: "the open dialog",
  });
  await runChecked("xdotool", ["windowfocus", "--sync", String(dialog)], env);
  await runChecked("xdotool", ["key", "ctrl+l"], env);
  await runChecked("xdotool", ["type", "--delay", "20", `${folder}/`], env);
  await sleep(300);
  // Into the folder; the file list then has the focus, and all of it is chosen.
  await runChecked("xdotool", ["key", "Return"], env);
  await sleep(800);
  await runChecked("xdotool", ["key", "ctrl+a"], env);
  await sleep(300);
  await runChecked("xdotool", ["key", "Return"], env);
  await waitFor(async () => !(await visibleWindows(env)).includes(dialog), {
    timeoutMs: 10_000,
    what: "the open dialog to close",
  });
}

// Under Xvfb there is no window manager: the focus moves where xdotool puts
// it. A small window of another program takes it away from the main window.
async function mainWindowId(env: NodeJS.ProcessEnv): Promise<number> {
  const windows = (await mappedWindows(env, "^Halvoren")).sort((a, b) => b.width * b.height - a.width * a.height);
  const main = windows[0];
  if (main === undefined) throw new Error("no main window is shown");
  return main.id;
}

/** Gives the keyboard focus to another window, as switching to another program would. */
export async function focusElsewhere(session: TestSession, driven: WebDriverSession): Promise<void> {
  const env = session.env;
  if ((await mappedWindows(env, "^Elsewhere$")).length === 0) {
    session.startProgram(["-title", "Elsewhere", "Another program"], {}, "/usr/bin/xmessage");
  }
  const [other] = await waitFor(
    async () => {
      const found = await mappedWindows(env, "^Elsewhere$");
      return found.length > 0 ? found : null;
    },
    { timeoutMs: 10_000, what: "another program's window" },
  );
  await runChecked("xdotool", ["windowfocus", "--sync", String(other?.id)], env);
  await waitInPage(driven, `return !document.hasFocus();`, "the page to lose the focus");
}

/** Gives the keyboard focus back to the main window. */
export async function focusProgram(session: TestSession, driven: WebDriverSession): Promise<void> {
  await runChecked("xdotool", ["windowfocus", "--sync", String(await mainWindowId(session.env))], session.env);
  await waitInPage(driven, `return document.hasFocus();`, "the page to have the focus");
}

/**
 * With HALVOREN_E2E_SHOTS naming a directory, keeps a picture of the screen
 * there as "<name>.png" for a person to look at, and answers its path;
 * without it, nothing.
 */
export async function keepShot(session: TestSession, name: string): Promise<string | null> {
  const dir = process.env.HALVOREN_E2E_SHOTS;
  if (dir === undefined || dir === "") return null;
  mkdirSync(dir, { recursive: true });
  // Let the last render and the pictures it asked for reach the screen.
  await sleep(400);
  const file = join(dir, `${name}.png`);
  await screenshot(session.env, file);
  return file;
}

/** Runs `script` in the page with `args` and answers its value (a shorthand for one-off reads). */
export async function readPage<T>(driven: WebDriverSession, script: string, args: Json[] = []): Promise<T> {
  return (await driven.executeSync(script, args)) as T;
}
