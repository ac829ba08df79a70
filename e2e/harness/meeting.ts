// What the meeting tests do on a meeting screen: read what it shows, type
// into its dialogs, leave.
import { waitInPage } from "./appShell.js";
import type { Desk } from "./twoPrograms.js";
import { waitFor } from "./wait.js";

/** What a meeting screen shows once the meeting runs. */
export interface ShownMeeting {
  title: string;
  meta: string;
  /** The tiles' names, in the grid's order, with whether each one's border shows speech. */
  tiles: { name: string; speaking: boolean }[];
}

const SHOWN_MEETING = `
const overlay = document.querySelector(".meeting-overlay");
if (overlay === null) return null;
const grid = overlay.querySelector(".meeting-grid");
if (grid === null) return "notice: " + (overlay.querySelector(".meeting-notice-title")?.textContent ?? "");
return {
  title: overlay.querySelector(".meeting-title")?.textContent ?? "",
  meta: overlay.querySelector(".meeting-meta")?.textContent ?? "",
  tiles: [...grid.querySelectorAll(".meeting-tile")].map((tile) => ({
    name: tile.querySelector(".meeting-tile-name")?.textContent ?? "",
    speaking: tile.classList.contains("speaking"),
  })),
};`;

/** Waits until the desk's meeting screen shows a running meeting that passes `check`. */
export async function waitForMeeting(
  desk: Desk,
  check: (shown: ShownMeeting) => boolean,
  what: string,
): Promise<ShownMeeting> {
  let last: ShownMeeting | string | null = null;
  return waitFor(
    async () => {
      last = (await desk.driven.executeSync(SHOWN_MEETING)) as ShownMeeting | string | null;
      return last !== null && typeof last !== "string" && check(last) ? last : null;
    },
    { timeoutMs: 30_000, intervalMs: 100, what, detail: () => `shown: ${JSON.stringify(last)}` },
  );
}

export const names = (shown: ShownMeeting) => shown.tiles.map((tile) => tile.name);

/** Types into a React-controlled field of the page. */
export async function typeInto(desk: Desk, selector: string, text: string): Promise<void> {
  await waitInPage(
    desk.driven,
    `const field = document.querySelector(arguments[0]);
     if (field === null) return false;
     Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, arguments[1]);
     field.dispatchEvent(new Event("input", { bubbles: true }));
     return field.value === arguments[1];`,
    `typing into ${selector}`,
    { args: [selector, text] },
  );
}

export async function leave(desk: Desk): Promise<void> {
  await waitInPage(
    desk.driven,
    `const button = document.querySelector('.meeting-controls button[aria-label="Leave"]');
     if (button === null) return false;
     button.click();
     return true;`,
    `${desk.name}'s leave button`,
  );
  await waitInPage(
    desk.driven,
    `return document.querySelector(".meeting-overlay") === null;`,
    `${desk.name}'s meeting screen to close`,
  );
}
