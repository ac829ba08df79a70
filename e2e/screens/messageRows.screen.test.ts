// Message rows laid out in Chromium: a text of 13 lines is cut at 12 with
// "View full", which opens the whole text; a paragraph that overflows in a
// narrow window loses its button once a wider window lets it fit; and the
// run, separator and own/other layout come out as drawn.
import type { Page } from "playwright-core";
import { afterAll, beforeEach, describe, expect, it } from "vitest";

import { useChromium } from "./harness/chromium";
import { openScreen, type OpenScreen } from "./harness/screen";

const browser = useChromium();

let screen: OpenScreen;
let page: Page;

beforeEach(async () => {
  await screen?.close();
  screen = await openScreen(browser(), "messageRows", { viewport: { width: 520, height: 900 } });
  page = screen.page;
  await page.waitForSelector(".message-row");
});
afterAll(() => screen.close());

/** The text block of a row: its lines in view, and whether it offers "View full". */
function clamped(id: string): Promise<{ lines: number; more: boolean }> {
  return page.evaluate((rowId) => {
    const row = document.getElementById(`msg-${rowId}`);
    const block = row?.querySelector<HTMLElement>(".message-text--clamped");
    if (!row || !block) throw new Error(`no text in row ${rowId}`);
    const lineHeight = parseFloat(getComputedStyle(block).lineHeight);
    return {
      lines: Math.round(block.clientHeight / lineHeight),
      more: row.querySelector(".message-text-more") !== null,
    };
  }, id);
}

describe("clamped text", () => {
  it("13 lines show 12 and View full, which opens the whole text", async () => {
    expect(await clamped("thirteen")).toEqual({ lines: 12, more: true });
    await page.click("#msg-thirteen .message-text-more");
    expect(await page.textContent(".test-full-text")).toContain("Line 13");
  });

  it("a paragraph too long for a narrow window loses its button when the window widens", async () => {
    expect(await clamped("paragraph")).toEqual({ lines: 12, more: true });
    await page.setViewportSize({ width: 1400, height: 900 });
    await page.waitForFunction(() => document.querySelector("#msg-paragraph .message-text-more") === null);
    expect((await clamped("paragraph")).lines).toBeLessThan(12);
    // Short texts never get the button.
    expect(await page.locator(".message-text-more").count()).toBe(1);
  });
});

describe("layout", () => {
  it("own rows end at the right, others start at the left with one avatar per run", async () => {
    const layout = await page.evaluate(() =>
      [...document.querySelectorAll<HTMLElement>(".message-row")].map((row) => {
        const bubble = row.querySelector<HTMLElement>(".message")!.getBoundingClientRect();
        const box = row.getBoundingClientRect();
        return {
          mine: row.classList.contains("mine"),
          avatar: row.querySelector(".message-avatar") !== null,
          leftGap: Math.round(bubble.left - box.left),
          rightGap: Math.round(box.right - bubble.right),
        };
      }),
    );
    // Bob's four are one run (a day separator does not break it), then Carol.
    expect(layout.slice(0, 5).map((row) => row.avatar)).toEqual([true, false, false, false, true]);
    for (const row of layout) {
      if (row.mine) expect(row.rightGap).toBe(0);
      else expect(row.leftGap).toBe(36 + 6);
    }
    expect(await page.locator(".chat-date-separator").allTextContents()).toEqual(["Yesterday", "Today"]);
    expect(screen.errors).toEqual([]);
    if (process.env.ROWS_SHOT) await page.screenshot({ path: process.env.ROWS_SHOT, fullPage: true });
  });
});
