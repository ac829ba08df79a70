// A channel's boards as the real-program tests see them: the board screen
// opened from the conversation's header, its board picker, the article rows
// and the detail column, and the program's own file choosers (no desktop
// portal here) answered as a user would, by typing into them.
import { waitInPage } from "./appShell.js";
import { runChecked, runCommand } from "./command.js";
import type { TestSession } from "./session.js";
import { sleep, waitFor } from "./wait.js";
import type { WebDriverSession } from "./webdriver.js";
import { mappedWindows, type XWindow } from "./x11.js";

export interface ShownBoardRow {
  /** The article id the row carries. */
  id: string;
  /** Everything the row reads: number, title, counts, first line, author, category and time. */
  text: string;
  active: boolean;
}

export interface ShownBoardScreen {
  /** The chosen board's name, without the picker's caret; null without boards. */
  title: string | null;
  rows: ShownBoardRow[];
  /** Whether the list says it has no articles. */
  empty: boolean;
}

// Read in one script, so that a render between reads cannot mix two states.
const SCREEN_SCRIPT = `
const overlay = document.querySelector(".board-screen-overlay");
if (overlay === null) return null;
const title = overlay.querySelector(".board-screen-title");
return {
  title: title === null ? null : title.textContent.replace("▾", "").trim(),
  rows: [...overlay.querySelectorAll(".board-row")]
    .map((row) => ({ row, top: row.getBoundingClientRect().top }))
    .sort((a, b) => a.top - b.top)
    .map(({ row }) => ({
      id: row.getAttribute("data-board-id") ?? "",
      text: row.textContent ?? "",
      active: row.classList.contains("active"),
    })),
  empty: overlay.querySelector(".board-empty") !== null,
};`;

/** The board screen as shown now; null while it is closed. */
export async function shownBoardScreen(driven: WebDriverSession): Promise<ShownBoardScreen | null> {
  return (await driven.executeSync(SCREEN_SCRIPT)) as ShownBoardScreen | null;
}

/** Waits until the board screen passes `check`; answers what it showed then. */
export async function waitForBoardScreen(
  driven: WebDriverSession,
  check: (screen: ShownBoardScreen) => boolean,
  what: string,
  timeoutMs = 20_000,
): Promise<ShownBoardScreen> {
  let last: ShownBoardScreen | null = null;
  return waitFor(
    async () => {
      last = await shownBoardScreen(driven);
      return last !== null && check(last) ? last : null;
    },
    { timeoutMs, intervalMs: 100, what, detail: () => `shown: ${JSON.stringify(last)}` },
  );
}

/**
 * Opens the open conversation's boards from the header's board button
 * (its tooltip is the button's only name) and waits until the screen shows
 * the board `title` with its rows loaded (or its empty list).
 */
export async function openBoardScreen(
  driven: WebDriverSession,
  title: string,
  { headerTooltip = "Board" }: { headerTooltip?: string } = {},
): Promise<ShownBoardScreen> {
  await clickWhenSettled(driven, `.chat-header-button[title="${headerTooltip}"]`, "the header's board button");
  return waitForBoardList(driven, title);
}

/** Waits for the board `title` with its first page shown: rows, or the list's empty text. */
export async function waitForBoardList(driven: WebDriverSession, title: string): Promise<ShownBoardScreen> {
  return waitForBoardScreen(
    driven,
    (screen) => screen.title === title && (screen.rows.length > 0 || screen.empty),
    `the board "${title}" with its list`,
  );
}

/** Chooses another board in the bar's picker and waits for its list. */
export async function chooseBoard(driven: WebDriverSession, name: string): Promise<ShownBoardScreen> {
  await clickWhenSettled(driven, ".board-screen-title", "the board title");
  await waitInPage(
    driven,
    `const item = [...document.querySelectorAll(".board-screen-picker-item")]
       .find((entry) => entry.textContent.replace("✓", "").trim() === arguments[0]);
     if (item === undefined) return false;
     item.click();
     return true;`,
    `the picker's entry "${name}"`,
    { args: [name] },
  );
  return waitForBoardList(driven, name);
}

/** The picker's entries as it reads them (the chosen one ends in " ✓"), closing it again. */
export async function pickerEntries(driven: WebDriverSession): Promise<{ name: string; selected: boolean }[]> {
  await clickWhenSettled(driven, ".board-screen-title", "the board title");
  const entries = await waitInPage<{ name: string; selected: boolean }[]>(
    driven,
    `const items = [...document.querySelectorAll(".board-screen-picker-item")];
     if (items.length === 0) return null;
     return items.map((item) => ({ name: item.textContent.trim(), selected: item.classList.contains("selected") }));`,
    "the board picker",
  );
  await clickWhenSettled(driven, ".board-screen-title", "the board title");
  await waitInPage(driven, `return document.querySelector(".board-screen-picker") === null;`, "the picker closed");
  return entries;
}

/**
 * Clicks the first element matching `selector` once it is there, enabled and
 * at rest: its box the same in two reads a frame apart, so that a column
 * still taking its width cannot move the element away from under the click.
 */
export async function clickWhenSettled(driven: WebDriverSession, selector: string, what: string): Promise<void> {
  await driven.setTimeouts({ script: 30_000 });
  await waitFor(
    async () =>
      (await driven.executeAsync(
        `const done = arguments[arguments.length - 1];
         const box = (element) => JSON.stringify(element.getBoundingClientRect());
         const element = document.querySelector(arguments[0]);
         if (element === null || element.disabled) { done(false); return; }
         const before = box(element);
         requestAnimationFrame(() => requestAnimationFrame(() => {
           if (!element.isConnected || element.disabled || box(element) !== before) { done(false); return; }
           element.click();
           done(true);
         }));`,
        [selector],
      )) === true,
    { timeoutMs: 20_000, intervalMs: 100, what },
  );
}

/** Types into a text field or text area the way React notices it, once the field is there. */
export async function fillField(driven: WebDriverSession, selector: string, text: string): Promise<void> {
  await waitInPage(
    driven,
    `const field = document.querySelector(arguments[0]);
     if (field === null || field.disabled) return false;
     const prototype = field instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
     Object.getOwnPropertyDescriptor(prototype, "value").set.call(field, arguments[1]);
     field.dispatchEvent(new Event("input", { bubbles: true }));
     return field.value === arguments[1];`,
    `the field ${selector}`,
    { args: [selector, text] },
  );
}

// Top-level windows shown now, by id.
async function visibleWindows(env: NodeJS.ProcessEnv): Promise<number[]> {
  const found = await runCommand("xdotool", ["search", "--onlyvisible", "--maxdepth", "1", "--name", ""], env);
  return found.stdout.split("\n").filter(Boolean).map(Number);
}

/**
 * Clicks `selector` and answers the open dialog it brings up with `path`,
 * typed into the dialog's location field. The dialog is the window that
 * appears; answers once it has gone.
 */
export async function pickThroughOpenDialog(
  session: TestSession,
  driven: WebDriverSession,
  selector: string,
  path: string,
): Promise<void> {
  const env = session.env;
  const before = new Set(await visibleWindows(env));
  await clickWhenSettled(driven, selector, `${selector} to open the file dialog`);
  const dialog = await waitFor(async () => (await visibleWindows(env)).find((id) => !before.has(id)) ?? null, {
    timeoutMs: 15_000,
    what: "the open dialog",
  });
  await runChecked("xdotool", ["windowfocus", "--sync", String(dialog)], env);
  await runChecked("xdotool", ["key", "ctrl+l"], env);
  await runChecked("xdotool", ["type", "--delay", "20", path], env);
  // The location field completes as it is typed; Return takes what it holds once it has caught up.
  await sleep(300);
  await runChecked("xdotool", ["key", "Return"], env);
  await waitFor(async () => !(await visibleWindows(env)).includes(dialog), {
    timeoutMs: 10_000,
    what: "the open dialog to close",
  });
}

/** The one save dialog titled `title`, once it is shown. */
export async function saveDialog(session: TestSession, title = "Save file"): Promise<XWindow> {
  const [dialog] = await waitFor(
    async () => {
      const found = await mappedWindows(session.env, `^${title}$`);
      return found.length === 1 ? found : null;
    },
    { timeoutMs: 15_000, what: `the save dialog "${title}"` },
  );
  if (dialog === undefined) throw new Error("no save dialog");
  return dialog;
}

/**
 * Saves into `folder` under the name the dialog proposes: the folder is
 * typed in front of the proposed name, as a user would, and confirmed.
 */
export async function saveIntoFolder(session: TestSession, dialog: XWindow, folder: string): Promise<void> {
  const env = session.env;
  await runChecked("xdotool", ["windowfocus", "--sync", String(dialog.id)], env);
  // The name field takes the focus with the proposed name selected once the dialog is up.
  await sleep(300);
  await runChecked("xdotool", ["key", "Home"], env);
  await runChecked("xdotool", ["type", "--delay", "20", `${folder.replace(/\/$/, "")}/`], env);
  await sleep(300);
  await runChecked("xdotool", ["key", "Return"], env);
  await waitFor(async () => !(await visibleWindows(env)).includes(dialog.id), {
    timeoutMs: 10_000,
    what: "the save dialog to close",
  });
}
