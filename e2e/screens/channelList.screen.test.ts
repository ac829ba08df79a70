// The chats tab with 10,000 conversations in Chromium: only a window of
// rows is in the page, scrolling to the end shows the last conversation,
// a click marks the row active, unread counts show, and a conversation
// moved to the top keeps its row element.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { useChromium } from "./harness/chromium";
import { openScreen, type OpenScreen } from "./harness/screen";

const browser = useChromium();

let screen: OpenScreen;
let page: Page;

beforeAll(async () => {
  screen = await openScreen(browser(), "channelList", { viewport: { width: 800, height: 700 } });
  page = screen.page;
  await page.waitForSelector(".channel-item");
});
afterAll(() => screen.close());

function renderedIds(): Promise<string[]> {
  return page.$$eval(".channel-list .channel-item", (rows) =>
    rows.map((row) => row.getAttribute("data-channel-id") ?? ""),
  );
}

async function scrollListTo(top: number | "end"): Promise<void> {
  await page.$eval(
    ".channel-list",
    (list, top) => {
      list.scrollTop = top === "end" ? list.scrollHeight : top;
    },
    top,
  );
  // One scroll event and the frame after it.
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
}

describe("a list of 10,000 conversations", () => {
  it("has only a window of rows in the page, the whole list's height to scroll", async () => {
    const ids = await renderedIds();
    expect(ids[0]).toBe("ch-00001");
    expect(ids.length).toBeGreaterThan(5);
    expect(ids.length).toBeLessThan(40);
    const height = await page.$eval(".channel-list", (list) => list.scrollHeight);
    expect(height).toBe(10_000 * 68);
  });

  it("shows the last conversation at the end, fully in view", async () => {
    await scrollListTo("end");
    const ids = await renderedIds();
    expect(ids.length).toBeLessThan(40);
    expect(ids).toContain("ch-10000");
    const { row, list } = await page.evaluate(() => {
      const box = (selector: string) => document.querySelector(selector)?.getBoundingClientRect().toJSON() as DOMRect;
      return { row: box('[data-channel-id="ch-10000"]'), list: box(".channel-list") };
    });
    expect(row.bottom).toBeCloseTo(list.bottom, 0);
    expect(await page.textContent('[data-channel-id="ch-10000"] .channel-name')).toBe("Channel 10000");
    await scrollListTo(0);
  });

  it("marks the clicked row active and only that one", async () => {
    await page.click('[data-channel-id="ch-00003"]');
    await page.click('[data-channel-id="ch-00005"]');
    expect(
      await page.$$eval(".channel-item.active", (rows) => rows.map((row) => row.getAttribute("data-channel-id"))),
    ).toEqual(["ch-00005"]);
    const log = await page.evaluate(() => window.__screen.log);
    expect(log.slice(-2)).toEqual(["select:ch-00003", "select:ch-00005"]);
  });

  it("shows unread counts where there are unread messages, and the time and preview of the last one", async () => {
    // Every seventh conversation has unread messages, as many as its number.
    const badges = await page.$$eval(".unread-badge", (nodes) =>
      nodes.map((node) => [node.closest(".channel-item")?.getAttribute("data-channel-id"), node.textContent]),
    );
    expect(badges[0]).toEqual(["ch-00007", "7"]);
    expect(await page.$('[data-channel-id="ch-00006"] .unread-badge')).toBeNull();
    expect(await page.textContent('[data-channel-id="ch-00002"] .channel-preview')).toBe("Message 2");
    expect(await page.textContent('[data-channel-id="ch-00002"] .channel-time')).toMatch(/\d{2}:\d{2}/);
  });

  it("brings the last conversation to the top of a list at its top, reusing rows by key", async () => {
    await page.evaluate(() => {
      const first = document.querySelector('[data-channel-id="ch-00001"]');
      if (first !== null) (first as HTMLElement).dataset.marked = "yes";
    });
    await page.evaluate(() => window.__channelList.moveLastToTop());
    const ids = await renderedIds();
    expect(ids.slice(0, 2)).toEqual(["ch-10000", "ch-00001"]);
    expect(await page.getAttribute('[data-channel-id="ch-00001"]', "data-marked")).toBe("yes");
    expect(await page.$eval(".channel-list", (list) => list.scrollTop)).toBe(0);
    expect(await page.textContent('[data-channel-id="ch-10000"] .unread-badge')).toBe("1");
  });

  it("keeps the rows in view still when a conversation moves to the top while scrolled down", async () => {
    await scrollListTo(68 * 500 + 20);
    const before = await page.$eval('[data-channel-id="ch-00510"]', (row) => row.getBoundingClientRect().top);
    await page.evaluate(() => window.__channelList.moveLastToTop());
    const after = await page.$eval('[data-channel-id="ch-00510"]', (row) => row.getBoundingClientRect().top);
    expect(after).toBeCloseTo(before, 0);
    await scrollListTo(0);
  });

  it("switches tabs: the tab bar marks the chosen one and shows its body instead of the conversations", async () => {
    const tabs = await page.$$eval(".sidebar-tab", (buttons) =>
      buttons.map((button) => button.getAttribute("aria-label")),
    );
    expect(tabs).toEqual(["Contacts", "Calls", "Chat", "Open Chat", "Settings"]);
    expect(await page.getAttribute(".sidebar-tab.active", "data-tab")).toBe("chats");
    await page.click('.sidebar-tab[data-tab="calls"]');
    expect(await page.getAttribute(".sidebar-tab.active", "data-tab")).toBe("calls");
    expect(await page.textContent(".sidebar-tab-title")).toBe("Calls");
    expect(await page.$$("[data-channel-id]")).toHaveLength(0);
    await page.waitForSelector(".calls-tab .meeting-code-row");
    await page.click('.sidebar-tab[data-tab="chats"]');
    expect(await page.$$("[data-channel-id]")).not.toHaveLength(0);
  });

  it("logged no errors", () => {
    expect(screen.errors).toEqual([]);
  });
});
