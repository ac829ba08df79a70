// Stacked dialogs in Chromium: Escape closes the topmost first, while the
// lowest keeps redrawing underneath.
import { describe, expect, it } from "vitest";

import { useChromium } from "./harness/chromium";
import { openScreen } from "./harness/screen";

const browser = useChromium();

describe("stacked dialogs", () => {
  it("close topmost first with three Escapes: confirmation, prompt, settings", async () => {
    const screen = await openScreen(browser(), "dialogs");
    const { page } = screen;
    try {
      await page.click("button.open-settings");
      await page.click(".settings-dialog button.rename");
      await page.fill(".prompt-modal-input", "Team room");
      await page.keyboard.press("Enter");
      await page.waitForSelector(".confirm-modal-message");

      const open = () =>
        page.evaluate(() => ({
          settings: document.querySelector(".settings-dialog") !== null,
          prompt: document.querySelector(".prompt-modal-input") !== null,
          confirm: document.querySelector(".confirm-modal-message")?.textContent ?? null,
          // Which dialog a click in the middle of the window would reach.
          onTop: document.elementFromPoint(500, 350)?.closest(".modal-overlay")?.className ?? null,
        }));
      expect(await open()).toEqual({
        settings: true,
        prompt: true,
        confirm: "Rename to Team room?",
        onTop: "modal-overlay confirm-topmost",
      });
      // The settings dialog redraws all the while underneath.
      const tick = () => page.textContent(".settings-tick");
      const before = await tick();
      await page.waitForFunction((seen) => document.querySelector(".settings-tick")?.textContent !== seen, before);

      await page.keyboard.press("Escape");
      expect(await open()).toMatchObject({ settings: true, prompt: true, confirm: null });
      await page.keyboard.press("Escape");
      expect(await open()).toMatchObject({ settings: true, prompt: false, confirm: null });
      await page.keyboard.press("Escape");
      expect(await open()).toMatchObject({ settings: false, prompt: false, confirm: null, onTop: null });
      expect(await page.evaluate(() => window.__screen.log)).toEqual([
        "closed:confirm",
        "closed:prompt",
        "closed:settings",
      ]);
      expect(screen.errors).toEqual([]);
    } finally {
      await screen.close();
    }
  });

  it("keep Tab inside the dialog on top, name an untitled one by its message, and give the focus back on closing", async () => {
    const screen = await openScreen(browser(), "dialogs");
    const { page } = screen;
    const focused = () =>
      page.evaluate(() => {
        const element = document.activeElement as HTMLElement;
        return element instanceof HTMLInputElement ? `field ${element.placeholder}` : (element.textContent ?? "");
      });
    try {
      await page.click("button.open-settings");
      await page.click(".settings-dialog button.rename");
      await page.fill(".prompt-modal-input", "Team room");
      await page.keyboard.press("Enter");
      await page.waitForSelector(".confirm-modal-message");
      // The untitled confirmation is named by its message; the titled prompt by its title.
      expect(await page.getByRole("dialog", { name: "Rename to Team room?" }).count()).toBe(1);
      expect(await page.getByRole("dialog", { name: "Rename", exact: true }).count()).toBe(1);

      // The confirmation opens on its OK button; Tab and Shift+Tab go round its two buttons only.
      const stops = [await focused()];
      for (const key of ["Tab", "Tab", "Shift+Tab", "Shift+Tab", "Shift+Tab"]) {
        await page.keyboard.press(key);
        stops.push(await focused());
      }
      expect(stops).toEqual(["OK", "Cancel", "OK", "Cancel", "OK", "Cancel"]);

      // Each Escape gives the focus back to what opened the closed dialog.
      await page.keyboard.press("Escape");
      expect(await focused()).toBe("field Name");
      await page.keyboard.press("Escape");
      expect(await focused()).toBe("Rename");
    } finally {
      await screen.close();
    }
  });

  it("a press that starts in the box and ends on the backdrop keeps the dialog open", async () => {
    const screen = await openScreen(browser(), "dialogs");
    const { page } = screen;
    try {
      await page.click("button.open-settings");
      const box = await page.locator(".settings-dialog").boundingBox();
      if (box === null) throw new Error("the settings dialog has no box");
      await page.mouse.move(box.x + 20, box.y + 20);
      await page.mouse.down();
      await page.mouse.move(10, 10, { steps: 4 });
      await page.mouse.up();
      expect(await page.locator(".settings-dialog").count()).toBe(1);
      await page.mouse.click(10, 10);
      expect(await page.locator(".settings-dialog").count()).toBe(0);
    } finally {
      await screen.close();
    }
  });
});
