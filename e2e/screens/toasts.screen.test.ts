// The in-app toasts in Chromium: at most three in the top right corner, a
// click that opens and closes, a close button that only closes, and a
// toast that goes by itself.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { useChromium } from "./harness/chromium";
import { DEFAULT_VIEWPORT, openScreen } from "./harness/screen";

const browser = useChromium();

async function push(page: Page, times: number): Promise<void> {
  for (let i = 0; i < times; i++) await page.click(".push-toast");
}

function titles(page: Page): Promise<string[]> {
  return page.$$eval(".in-app-toast-title", (elements) => elements.map((element) => element.textContent ?? ""));
}

function log(page: Page): Promise<string[]> {
  return page.evaluate(() => window.__screen.log);
}

describe("in-app toasts", () => {
  it("four toasts leave the last three, stacked under the top right corner", async () => {
    const screen = await openScreen(browser(), "toasts");
    const { page } = screen;
    try {
      await push(page, 4);
      expect(await titles(page)).toEqual(["Toast 2", "Toast 3", "Toast 4"]);
      // Measured once the slide-in is over.
      await page.waitForFunction(() =>
        document.getAnimations().every((animation) => animation.playState === "finished"),
      );
      const boxes = await page.$$eval(".in-app-toast", (elements) =>
        elements.map((element) => {
          const box = element.getBoundingClientRect();
          return { top: Math.round(box.top), right: Math.round(box.right), width: Math.round(box.width) };
        }),
      );
      expect(boxes[0]).toEqual({ top: 44, right: DEFAULT_VIEWPORT.width - 16, width: 300 });
      expect(boxes[1].top).toBeGreaterThan(boxes[0].top);
      // The toast pushed out was dropped, not closed by its own hand.
      expect(await log(page)).toEqual([]);
      expect(screen.errors).toEqual([]);
    } finally {
      await screen.close();
    }
  });

  it("a click on a toast opens and closes it; its close button only closes it", async () => {
    const screen = await openScreen(browser(), "toasts");
    const { page } = screen;
    try {
      await push(page, 2);
      await page.click(".in-app-toast:nth-child(1) .in-app-toast-body");
      expect(await titles(page)).toEqual(["Toast 2"]);
      const close = page.locator(".in-app-toast-close");
      expect(await close.getAttribute("aria-label")).toBe("닫기");
      await close.click();
      expect(await titles(page)).toEqual([]);
      expect(await page.$(".in-app-toast-stack")).toBeNull();
      expect(await log(page)).toEqual(["open:t-1", "closed:t-1", "closed:t-2"]);
    } finally {
      await screen.close();
    }
  });

  it("a toast goes by itself after a few seconds, without opening", async () => {
    const screen = await openScreen(browser(), "toasts");
    const { page } = screen;
    try {
      await push(page, 1);
      await page.waitForSelector(".in-app-toast.clickable[role=alert]");
      // Generous: only a toast that never goes fails here.
      await page.waitForSelector(".in-app-toast", { state: "detached", timeout: 20_000 });
      expect(await log(page)).toEqual(["closed:t-1"]);
    } finally {
      await screen.close();
    }
  });
});
