// Scheduled sending in Chromium against the stand-ins: the schedule dialog,
// opened from the composer's attach menu, takes the composer's text with
// "In 1 hour" chosen, schedules over the real socket and empties the
// composer; the list edits and cancels entries.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";

import { SEED, startStandins, type Standins } from "../../standin/index.ts";
import { connectAs, accessTokenFor } from "../../standin/testing/session.ts";
import type { TestSocket } from "../../standin/testing/socketClient.ts";
import { scheduledOf } from "../../standin/world/scheduled.ts";
import { useChromium } from "./harness/chromium";
import { openScreen, type OpenScreen } from "./harness/screen";

const browser = useChromium();
const { alice } = SEED.users;
const channel = SEED.channels.aliceBob;
let standins: Standins;
let token: string;
let aliceSocket: TestSocket;

beforeAll(async () => {
  standins = await startStandins();
  token = await accessTokenFor(standins, alice);
  aliceSocket = await connectAs(standins, alice);
});

afterAll(async () => {
  aliceSocket.close();
  await standins.stop();
});

beforeEach(async () => {
  standins.control.clearMethodRules();
  for (const entry of scheduledOf(standins.world).pendingFor(channel, alice))
    await aliceSocket.request("cancelScheduledMessage", { scheduled_message_id: entry.id });
});

const stored = () => scheduledOf(standins.world).pendingFor(channel, alice);

/**
 * Replaces the dialog's message once the dialog has focused it: its focus comes a moment after it opens and
 * puts the caret at the end, which would otherwise land between the select-all and the typing of a fill.
 */
async function fillMessage(page: Page, text: string): Promise<void> {
  await page.waitForFunction(() => document.activeElement?.classList.contains("schedule-message-input") === true);
  await page.fill(".schedule-message-input", text);
}

async function withScreen(run: (page: Page, screen: OpenScreen) => Promise<void>): Promise<void> {
  const screen = await openScreen(browser(), "schedule", {
    shell: { answers: { "plugin:dialog|message": { value: null } } },
    query: { ws: standins.urls.ws, token, channel },
  });
  try {
    await run(screen.page, screen);
    expect(screen.errors).toEqual([]);
  } finally {
    await screen.close();
  }
}

/** The texts shown in the fake shell's message dialog, in order. */
async function notices(screen: OpenScreen): Promise<string[]> {
  const calls = (await screen.shell?.calls()) ?? [];
  return calls
    .filter((call) => call.cmd === "plugin:dialog|message")
    .map((call) => (call.args as { message: string }).message);
}

async function waitForNotice(screen: OpenScreen, text: string): Promise<void> {
  await expect.poll(() => notices(screen)).toContain(text);
}

const dialog = ".schedule-modal";

async function openFromComposer(page: Page, text: string): Promise<void> {
  await page.fill(".chat-textarea", text);
  await page.click(".attach-button");
  await page.click(".attach-menu .attach-schedule");
  await page.waitForSelector(dialog);
}
const confirmButton = `${dialog} .modal-footer .modal-btn.primary`;

describe("schedule dialog", () => {
  it("opens with the composer's text and In 1 hour, schedules the trimmed text and empties the composer", async () => {
    await withScreen(async (page, screen) => {
      const opened = Date.now();
      await openFromComposer(page, "  Standup notes  ");
      expect(await page.$(".attach-menu")).toBeNull();
      expect(await page.textContent(`${dialog} h3`)).toBe("Schedule send");
      expect(await page.$$eval(".schedule-quick-btn.active", (buttons) => buttons.map((b) => b.textContent))).toEqual([
        "In 1 hour",
      ]);
      expect(await page.inputValue(".schedule-message-input")).toBe("  Standup notes  ");
      // Focused shortly after opening, with the caret at the end.
      await page.waitForFunction(() => {
        const field = document.activeElement;
        return field instanceof HTMLTextAreaElement && field.selectionStart === field.value.length;
      });
      expect(await page.textContent(".schedule-preview")).toMatch(/^📅 Scheduled for /);

      await page.click(confirmButton);
      await waitForNotice(screen, "Scheduled.");
      await page.waitForSelector(dialog, { state: "detached" });
      expect(await page.inputValue(".chat-textarea")).toBe("");
      const entries = stored();
      expect(entries.map((entry) => entry.content)).toEqual(["Standup notes"]);
      // An hour from when it opened, give or take the time the test took.
      const offset = Date.parse(entries[0]?.scheduled_at ?? "") - opened;
      expect(offset).toBeGreaterThanOrEqual(60 * 60_000 - 1000);
      expect(offset).toBeLessThanOrEqual(60 * 60_000 + 60_000);
    });
  });

  it("a preset sets its time, a picked time clears the preset, blank text cannot be confirmed", async () => {
    await withScreen(async (page) => {
      await openFromComposer(page, "Lunch?");
      await page.click(".schedule-quick-btn:has-text('Tomorrow 9 AM')");
      expect(await page.$$eval(".schedule-quick-btn.active", (buttons) => buttons.map((b) => b.textContent))).toEqual([
        "Tomorrow 9 AM",
      ]);
      const tomorrowNine = await page.evaluate(() => {
        const now = new Date();
        return new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1, 9).toISOString();
      });

      await page.click(".schedule-date-input");
      await page.waitForSelector(".react-datepicker__time-list-item");
      // Ten-minute steps in the time column.
      const times = await page.$$eval(".react-datepicker__time-list-item", (items) =>
        items.slice(0, 3).map((item) => item.textContent),
      );
      expect(times).toEqual(["12:00 AM", "12:10 AM", "12:20 AM"]);
      expect(await page.textContent(".react-datepicker-time__header")).toBe("Time");
      await page.click(".react-datepicker__time-list-item:has-text('10:30 AM')");
      expect(await page.$(".schedule-quick-btn.active")).toBeNull();
      expect(await page.inputValue(".schedule-date-input")).toMatch(/10:30 AM$/);
      // Escape with the calendar open closes only the calendar.
      await page.click(".schedule-date-input");
      await page.waitForSelector(".react-datepicker");
      await page.keyboard.press("Escape");
      await page.waitForSelector(".react-datepicker", { state: "detached" });
      expect(await page.$(dialog)).not.toBeNull();

      await page.fill(".schedule-message-input", "   ");
      expect(await page.isDisabled(confirmButton)).toBe(true);
      await page.fill(".schedule-message-input", "Lunch at noon?");
      expect(await page.isDisabled(confirmButton)).toBe(false);
      await page.click(confirmButton);
      await page.waitForSelector(dialog, { state: "detached" });
      const entry = stored()[0];
      expect(entry?.content).toBe("Lunch at noon?");
      // The picked time on the day the preset had chosen.
      const picked = new Date(entry?.scheduled_at ?? "");
      expect([picked.toDateString(), picked.getHours(), picked.getMinutes()]).toEqual([
        new Date(tomorrowNine).toDateString(),
        10,
        30,
      ]);
    });
  });

  it("a refused schedule keeps the dialog and the composer's text and says why", async () => {
    standins.control.setMethodRule("scheduleMessage", { error: { code: 500, message: "queue full" }, times: 1 });
    await withScreen(async (page, screen) => {
      await openFromComposer(page, "Try later");
      await page.click(confirmButton);
      await waitForNotice(screen, "Scheduling failed: RPC Error 500: queue full");
      expect(await page.$(dialog)).not.toBeNull();
      expect(await page.inputValue(".chat-textarea")).toBe("Try later");
      expect(stored()).toEqual([]);
      // Escape closes it.
      await page.keyboard.press("Escape");
      await page.waitForSelector(dialog, { state: "detached" });
    });
  });
});

describe("scheduled list", () => {
  const schedule = (content: string, hours: number) =>
    aliceSocket.request("scheduleMessage", {
      channel_id: channel,
      type: "text",
      content,
      scheduled_at: new Date(Date.now() + hours * 60 * 60_000).toISOString(),
    });

  const rows = (page: Page) => page.$$eval(".scheduled-item-content", (items) => items.map((item) => item.textContent));

  it("shows that there is none", async () => {
    await withScreen(async (page) => {
      await page.click(".open-scheduled-list");
      await page.waitForSelector(".scheduled-list-modal");
      expect(await page.textContent(".scheduled-list-modal .modal-empty")).toBe("No scheduled messages");
      await page.keyboard.press("Escape");
      await page.waitForSelector(".scheduled-list-modal", { state: "detached" });
    });
  });

  it("edits an entry through the schedule dialog and cancels one after a confirmation", async () => {
    await schedule("Pay the rent", 2);
    await schedule("Call the plumber", 5);
    await withScreen(async (page, screen) => {
      await page.click(".open-scheduled-list");
      await page.waitForSelector(".scheduled-item");
      expect(await rows(page)).toEqual(["Pay the rent", "Call the plumber"]);

      await page.click(".scheduled-item:nth-child(2) .scheduled-item-btn.edit");
      await page.waitForSelector(dialog);
      expect(await page.$(".scheduled-list-modal")).toBeNull();
      expect(await page.textContent(`${dialog} h3`)).toBe("Edit scheduled message");
      expect(await page.textContent(confirmButton)).toBe("Edit");
      expect(await page.$(".schedule-quick-btn.active")).toBeNull();
      expect(await page.inputValue(".schedule-message-input")).toBe("Call the plumber");
      await fillMessage(page, "Call the plumber at 5");
      await page.click(".schedule-quick-btn:has-text('In 3 hours')");
      await page.click(confirmButton);
      await waitForNotice(screen, "Scheduled message updated.");
      await page.waitForSelector(dialog, { state: "detached" });
      expect(stored().map((entry) => entry.content)).toEqual(["Pay the rent", "Call the plumber at 5"]);

      await page.click(".open-scheduled-list");
      await page.waitForSelector(".scheduled-item");
      expect(await rows(page)).toEqual(["Pay the rent", "Call the plumber at 5"]);
      await page.click(".scheduled-item:nth-child(1) .scheduled-item-btn.delete");
      expect(await page.textContent(".confirm-modal-message")).toBe("Cancel this scheduled message? It won't be sent.");
      // Escape closes the confirmation first, and the list stays.
      await page.keyboard.press("Escape");
      await page.waitForSelector(".confirm-modal-message", { state: "detached" });
      expect(await rows(page)).toHaveLength(2);
      await page.click(".scheduled-item:nth-child(1) .scheduled-item-btn.delete");
      await page.click(".prompt-modal-actions button.danger:has-text('Cancel schedule')");
      await expect.poll(() => rows(page)).toEqual(["Call the plumber at 5"]);
      expect(stored().map((entry) => entry.content)).toEqual(["Call the plumber at 5"]);
      // A press on the backdrop closes the list.
      await page.mouse.click(5, 5);
      await page.waitForSelector(".scheduled-list-modal", { state: "detached" });
    });
  });
});
