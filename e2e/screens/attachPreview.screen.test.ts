// The attachment preview in Chromium: rows, sizes, removal, the caption and
// the originals toggle, and its ways to close.
import { describe, expect, it } from "vitest";

import { useChromium } from "./harness/chromium";
import { openScreen } from "./harness/screen";

const browser = useChromium();

describe("attachment preview", () => {
  it("lists the files with sizes and tiles, and sends the rest with the trimmed caption by Ctrl+Enter", async () => {
    const screen = await openScreen(browser(), "attachPreview");
    const { page } = screen;
    try {
      expect(await page.textContent(".attach-preview-header h3")).toBe("3 attachment(s)");
      expect(await page.textContent(".attach-preview-total")).toBe("5.0 MB");
      const rows = await page.$$eval(".attach-preview-item", (items) =>
        items.map((item) => ({
          name: item.querySelector(".attach-preview-name")?.textContent,
          size: item.querySelector(".attach-preview-size")?.textContent,
          thumb: item.querySelector(".attach-preview-thumb")?.tagName.toLowerCase(),
          tile: item.querySelector(".attach-preview-tile")?.textContent ?? null,
        })),
      );
      expect(rows).toEqual([
        { name: "beach.png", size: "79 B", thumb: "img", tile: null },
        // Known only by its path: a tile, never a player on a local file.
        { name: "clip.mov", size: "5.0 MB", thumb: "div", tile: "MOV" },
        { name: "report.pdf", size: "2 KB", thumb: "div", tile: "PDF" },
      ]);
      expect(await page.evaluate(() => document.activeElement?.className)).toBe("attach-preview-caption");
      // The buttons wear the app's dialog buttons: the send in the accent colour, the cancel in the quiet one.
      const looks = await page.evaluate(() => {
        const resolved = (variable: string) => {
          const probe = document.body.appendChild(document.createElement("div"));
          probe.style.backgroundColor = `var(${variable})`;
          const colour = getComputedStyle(probe).backgroundColor;
          probe.remove();
          return colour;
        };
        const look = (selector: string) => {
          const style = getComputedStyle(document.querySelector(selector)!);
          return [style.backgroundColor, style.borderRadius, style.fontWeight];
        };
        return {
          send: look(".attach-preview-send"),
          cancel: look(".attach-preview-cancel"),
          expected: { send: [resolved("--accent"), "8px", "600"], cancel: [resolved("--bg-secondary"), "8px", "600"] },
        };
      });
      expect({ send: looks.send, cancel: looks.cancel }).toEqual(looks.expected);

      await page.click(".attach-preview-item:nth-child(3) .attach-preview-remove");
      expect(await page.textContent(".attach-preview-header h3")).toBe("2 attachment(s)");
      await page.fill(".attach-preview-caption", "  holiday  ");
      await page.check(".attach-preview-original input");
      await page.keyboard.press("Control+Enter");
      expect(await page.evaluate(() => window.__screen.results.sent)).toEqual({
        names: ["beach.png", "clip.mov"],
        caption: "holiday",
        sendOriginal: true,
      });
      expect(screen.errors).toEqual([]);
    } finally {
      await screen.close();
    }
  });

  it.each([
    ["Escape", async (page: import("playwright-core").Page) => page.keyboard.press("Escape")],
    ["a click outside", async (page: import("playwright-core").Page) => page.mouse.click(5, 5)],
    [
      "removing the last file",
      async (page: import("playwright-core").Page) => {
        for (let i = 0; i < 3; i++) await page.click(".attach-preview-item .attach-preview-remove");
      },
    ],
  ])("cancels on %s", async (_name, act) => {
    const screen = await openScreen(browser(), "attachPreview");
    try {
      await act(screen.page);
      expect(await screen.page.evaluate(() => window.__screen.log)).toEqual(["cancel"]);
      expect(await screen.page.$(".attach-preview")).toBeNull();
    } finally {
      await screen.close();
    }
  });
});
