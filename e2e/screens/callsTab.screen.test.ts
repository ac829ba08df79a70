// The calls tab in Chromium over an in-page server: the loading line and
// the empty placeholder, the meetings in progress and the history rows,
// joining by code through the prompt, meeting pushes reloading only while
// the tab is shown, and a space switch never showing the earlier space's
// calls.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { useChromium } from "./harness/chromium";
import { openScreen, type OpenScreen } from "./harness/screen";

const browser = useChromium();
/** The screen's second space (its fixtures answer other calls there). */
const OTHER_SPACE = "55555555-5555-4555-8555-555555555555";
const PHOTO = '<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><rect width="8" height="8"/></svg>';

async function withScreen(query: Record<string, string>, run: (screen: OpenScreen) => Promise<void>): Promise<void> {
  const screen = await openScreen(browser(), "callsTab", { query });
  try {
    // Avatars come from the storage server: answer them, then load again so only this load's errors count.
    await screen.context.route("http://storage.screens.test/**", (route) =>
      route.fulfill({ contentType: "image/svg+xml", body: PHOTO }),
    );
    screen.errors.length = 0;
    await screen.page.reload();
    await screen.page.waitForSelector(".calls-tab");
    await run(screen);
    expect(screen.errors).toEqual([]);
  } finally {
    await screen.close();
  }
}

function log(page: Page): Promise<string[]> {
  return page.evaluate(() => window.__screen.log);
}

function callCount(page: Page, method: string): Promise<number> {
  return page.evaluate((method) => window.__calls?.server.callsOf(method).length ?? 0, method);
}

function texts(page: Page, selector: string): Promise<string[]> {
  return page.$$eval(selector, (nodes) => nodes.map((node) => (node.textContent ?? "").replace(/\s+/g, " ").trim()));
}

describe("calls tab states", () => {
  it("shows only the loading line while the calls load, then the placeholder once nothing came", async () => {
    await withScreen({ history: "empty", hold: "getCallLogs" }, async ({ page }) => {
      await page.waitForSelector(".calls-tab .loading-text");
      expect(await page.textContent(".calls-tab .loading-text")).toBe("Loading...");
      expect(await page.$(".tab-placeholder")).toBeNull();
      await page.evaluate(() => window.__calls?.server.release("getCallLogs"));
      await page.waitForSelector(".tab-placeholder");
      expect(await texts(page, ".tab-placeholder > *")).toEqual(["Call history", "No call history"]);
      expect(await page.$(".calls-tab .loading-text")).toBeNull();
      expect(await page.$(".sidebar-section-label")).toBeNull();
    });
  });
});

describe("calls tab lists", () => {
  it("lists meetings in progress and the history newest first, unknown records included", async () => {
    await withScreen({}, async ({ page }) => {
      await page.waitForSelector(".call-log-row");
      expect(await texts(page, ".sidebar-section-label")).toEqual(["In progress", "Recent"]);
      expect(await texts(page, ".live-meeting-row .channel-name")).toEqual(["Standup", "Dana's meeting", "Meeting"]);
      expect(await texts(page, ".live-meeting-row .channel-preview")).toEqual([
        "3 in the meeting",
        "Invited by Dana",
        "Invited by Unknown",
      ]);
      expect(await page.$$(".live-meeting-row .meeting-live-dot")).toHaveLength(1);
      expect(
        await page.$$eval(".live-meeting-row .meeting-icon-avatar", (icons) =>
          icons.map((icon) => icon.getAttribute("class") ?? ""),
        ),
      ).toEqual(["meeting-icon-avatar live", "meeting-icon-avatar", "meeting-icon-avatar"]);
      // Newest first: the missed call, the meeting, the outgoing call, then the records without a time.
      const rows = await page.$$eval(
        ".calls-tab .contact-item:not(.meeting-code-row):not(.live-meeting-row) .channel-info",
        (infos) =>
          infos.map((info) => ({
            name: info.querySelector(".channel-name")?.textContent ?? "",
            line: (info.querySelector(".channel-preview")?.textContent ?? "").replace(/\s+/g, " "),
            missed: info.querySelector(".call-log-missed") !== null,
          })),
      );
      expect(rows).toEqual([
        { name: "Bob", line: "↙ 📹 Missed Video call", missed: true },
        { name: "Bob, Carol", line: "Meeting · 30 min · 3 people", missed: false },
        { name: "Carol", line: "↗ 📞 Outgoing call · 1m 5s", missed: false },
        // Records without times come last, calls ahead of meetings.
        { name: "Unknown", line: "↙ 📞 Missed Voice call", missed: true },
        { name: "Meeting", line: "Meeting · 0 min · 0 people", missed: false },
      ]);
      expect(await page.textContent('[data-call-id="call-bare"] .channel-avatar')).toBe("?");
      expect(await page.textContent('[data-call-id="call-missed"] .channel-avatar')).toBe("B");
      expect(await page.getAttribute('[data-call-id="call-out"] .channel-avatar img', "src")).toContain("carol.png");
    });
  });

  it("joins a live meeting once from its row or its button, and opens the other person of a known call", async () => {
    await withScreen({}, async ({ page }) => {
      await page.waitForSelector(".call-log-row");
      const liveRows = page.locator(".live-meeting-row");
      await liveRows.nth(0).locator(".meeting-join-btn").click();
      await liveRows.nth(1).locator(".channel-name").click();
      await page.click('[data-call-id="call-bare"]');
      await page.click('[data-call-id="call-out"]');
      expect(await log(page)).toEqual(["join:meetingId:live-team", "join:meetingId:live-invite", "contact:u-carol"]);
    });
  });
});

describe("join by code", () => {
  it.each([
    ["a typed code", "k7hm4x"],
    ["a pasted meeting link", "https://halvoren.example/m/k7hm4x"],
  ])("shows %s in its formatted form and hands K7H-M4X to the join", async (_, typed) => {
    await withScreen({}, async ({ page }) => {
      await page.click(".meeting-code-row");
      expect(await page.textContent(".modal-content h3")).toBe("Join with a code");
      expect(await page.getAttribute(".prompt-modal-input", "placeholder")).toBe("K7H-M4X");
      await page.fill(".prompt-modal-input", typed);
      expect(await page.inputValue(".prompt-modal-input")).toBe("K7H-M4X");
      await page.click(".prompt-modal-actions .primary");
      expect(await page.$(".prompt-modal-input")).toBeNull();
      expect(await log(page)).toEqual(["join:code:K7H-M4X"]);
    });
  });

  it("keeps only code characters as they are typed and does nothing for an empty code", async () => {
    await withScreen({}, async ({ page }) => {
      await page.click(".meeting-code-row");
      await page.type(".prompt-modal-input", "k0-7.h");
      expect(await page.inputValue(".prompt-modal-input")).toBe("K7H");
      await page.fill(".prompt-modal-input", "01IO");
      expect(await page.inputValue(".prompt-modal-input")).toBe("");
      await page.click(".prompt-modal-actions .primary");
      expect(await page.$(".prompt-modal-input")).not.toBeNull();
      await page.keyboard.press("Escape");
      expect(await page.$(".prompt-modal-input")).toBeNull();
      expect(await log(page)).toEqual([]);
    });
  });
});

describe("reloads", () => {
  it("reloads the meetings on meeting pushes only while the calls tab is shown, and again when it is shown", async () => {
    await withScreen({}, async ({ page }) => {
      await page.waitForSelector(".call-log-row");
      // Counted from here: the page's development build runs mount effects twice.
      const shown = await callCount(page, "listMeetings");
      const callLogLoads = await callCount(page, "getCallLogs");
      const push = (type: string) => page.evaluate((type) => window.__calls?.server.push({ type, payload: {} }), type);
      await push("meeting.list_changed");
      await push("meeting.ended");
      await expect.poll(() => callCount(page, "listMeetings")).toBe(shown + 2);
      await page.click('.sidebar-tab[data-tab="chats"]');
      await push("meeting.list_changed");
      await page.click('.sidebar-tab[data-tab="calls"]');
      // The lists stayed while away, and only the return reloaded them.
      expect(await page.$$(".call-log-row")).toHaveLength(3);
      await expect.poll(() => callCount(page, "listMeetings")).toBe(shown + 3);
      expect(await callCount(page, "getCallLogs")).toBe(callLogLoads + 1);
    });
  });

  it("never shows the earlier space's calls after a switch while they load", async () => {
    await withScreen({ hold: "getCallLogs" }, async ({ page }) => {
      await page.waitForSelector(".recent-meeting-row");
      const personalLoads = await callCount(page, "getCallLogs");
      await page.evaluate((space) => window.__calls?.switchSpace(space), OTHER_SPACE);
      await expect.poll(() => callCount(page, "getCallLogs")).toBe(personalLoads + 1);
      await page.evaluate(() => window.__calls?.server.release("getCallLogs"));
      await page.waitForSelector('[data-call-id="call-other-space"]');
      expect(await page.$$eval(".call-log-row", (rows) => rows.map((row) => row.getAttribute("data-call-id")))).toEqual(
        ["call-other-space"],
      );
      const asked = await page.evaluate(() => window.__calls?.server.callsOf("getCallLogs"));
      expect(asked?.map((params) => params.tenant_id).slice(-2)).toEqual([
        "00000000-0000-0000-0000-000000000001",
        OTHER_SPACE,
      ]);
    });
  });
});
