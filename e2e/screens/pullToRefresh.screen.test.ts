// Pull-to-refresh with real wheel input in Chromium: one refresh per pull
// however long its momentum lasts, a short pull springs back, and a list
// away from its top scrolls as usual.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { useChromium } from "./harness/chromium";
import { openScreen, type OpenScreen } from "./harness/screen";
import { wheelSwipe } from "./harness/wheel";

const browser = useChromium();

const OVER_LIST = { x: 200, y: 300 };

/** Wheel deltas (px, negative = up) over the list, at a swipe's pace. */
function swipe(screen: OpenScreen, deltas: readonly number[]): Promise<void> {
  return wheelSwipe(screen.context, screen.page, OVER_LIST, deltas);
}

/** A fast upward swipe, then its momentum fading over about 1.2 s. */
const FLICK = [
  -120,
  -120,
  -100,
  ...Array.from({ length: 35 }, (_, i) => -Math.round(30 - (29 * i) / 34)),
  ...Array.from<number>({ length: 40 }).fill(-1),
];

async function listState(page: Page) {
  return page.evaluate(() => ({
    refreshes: window.__screen.log.filter((event) => event === "refresh").length,
    scrollTop: document.querySelector(".ptr-list")?.scrollTop ?? -1,
    indicator: (document.querySelector<HTMLElement>(".ptr-indicator")?.getBoundingClientRect().height ?? -1) > 0,
    spinning: document.querySelector(".ptr-icon.ptr-spinning") !== null,
    sawSpinner: window.__screen.results.sawSpinner === true,
    maxPull: window.__screen.results.maxPull,
  }));
}

/** The icon gone and the box's closing transition over. */
async function waitUntilClosed(page: Page): Promise<void> {
  await page.waitForFunction(
    () =>
      document.querySelector(".ptr-icon") === null &&
      document.querySelector<HTMLElement>(".ptr-indicator")?.getBoundingClientRect().height === 0,
  );
}

describe("pull-to-refresh", () => {
  it("refreshes once per wheel pull, however long the swipe's momentum lasts", async () => {
    const screen = await openScreen(browser(), "pullToRefresh");
    const { page } = screen;
    try {
      await swipe(screen, FLICK);
      // The spinner showed, then the indicator closed; the momentum started nothing more.
      await waitUntilClosed(page);
      expect(await listState(page)).toEqual({
        refreshes: 1,
        scrollTop: 0,
        indicator: false,
        spinning: false,
        sawSpinner: true,
        maxPull: 120,
      });

      // A second pull after a pause is a second refresh.
      await page.waitForTimeout(300);
      await swipe(screen, FLICK);
      await waitUntilClosed(page);
      expect(await listState(page)).toMatchObject({ refreshes: 2, scrollTop: 0 });
      expect(screen.errors).toEqual([]);
    } finally {
      await screen.close();
    }
  });

  it("a short pull springs back without a refresh", async () => {
    const screen = await openScreen(browser(), "pullToRefresh");
    const { page } = screen;
    try {
      await swipe(screen, [-20, -20, -20, -20, -20]);
      await page.waitForFunction(() => window.__screen.results.maxPull === 50 && window.__screen.results.pull === 0);
      await page.waitForTimeout(300);
      expect(await listState(page)).toEqual({
        refreshes: 0,
        scrollTop: 0,
        indicator: false,
        spinning: false,
        sawSpinner: false,
        maxPull: 50,
      });
    } finally {
      await screen.close();
    }
  });

  it("a list scrolled away from its top scrolls up normally and does not pull", async () => {
    const screen = await openScreen(browser(), "pullToRefresh");
    const { page } = screen;
    try {
      // Playwright's own wheel: the list scrolls as it would for a user.
      await page.mouse.move(OVER_LIST.x, OVER_LIST.y);
      await page.mouse.wheel(0, 300);
      await page.waitForFunction(() => (document.querySelector(".ptr-list")?.scrollTop ?? 0) >= 300);
      await page.mouse.wheel(0, -100);
      await page.waitForFunction(() => document.querySelector(".ptr-list")?.scrollTop === 200);
      expect(await page.evaluate(() => window.__screen.results.pull)).toBe(0);
      expect((await listState(page)).refreshes).toBe(0);
    } finally {
      await screen.close();
    }
  });
});
