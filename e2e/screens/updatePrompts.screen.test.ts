// The update prompts in Chromium: the forced one stays whatever the user
// does, "Later" and a click beside the optional one close it for this
// session and this version only, and the bar follows the progress.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { useChromium } from "./harness/chromium";
import { openScreen, type OpenScreen } from "./harness/screen";

const browser = useChromium();

const SHELL = {
  answers: {
    "plugin:app|version": { value: "1.0.60" },
    "plugin:updater|check": { value: null },
    "plugin:opener|open_url": { value: null },
  },
};

function open(query: Record<string, string>): Promise<OpenScreen> {
  return openScreen(browser(), "updatePrompts", { shell: SHELL, query });
}

const modal = (page: Page) => page.locator(".update-modal");

async function openedUrls(screen: OpenScreen): Promise<unknown[]> {
  const calls = (await screen.shell?.calls()) ?? [];
  return calls
    .filter((call) => call.cmd === "plugin:opener|open_url")
    .map((call) => (call.args as { url: string }).url);
}

describe("update prompts", () => {
  it("a forced prompt stays through overlay clicks, Escape and its button, and keeps Escape from the dialog under it", async () => {
    const screen = await open({ release: "1.0.61", min: "1.0.61", beneath: "1" });
    const { page } = screen;
    try {
      await modal(page).waitFor();
      expect(await page.textContent(".update-modal h3")).toBe("Update required");
      expect(await page.textContent(".update-modal p")).toBe(
        "Version 1.0.61 is required to keep using Halvoren. Please update to continue.",
      );
      expect(await page.locator(".update-modal button").allTextContents()).toEqual(["Download"]);

      await page.mouse.click(5, 5);
      await page.mouse.click(995, 695);
      await page.keyboard.press("Escape");
      await page.click(".update-btn");
      await expect.poll(() => openedUrls(screen)).toEqual(["https://halvoren.net/download"]);

      expect(await modal(page).count()).toBe(1);
      expect(await page.evaluate(() => window.__screen.log)).toEqual([]);
      expect(screen.errors).toEqual([]);
    } finally {
      await screen.close();
    }
  });

  it("'Later' closes the optional prompt for that version in this session only", async () => {
    const screen = await open({ release: "1.0.61", min: "1.0.0", message: "  Faster start.\nFewer crashes.  " });
    const { page } = screen;
    try {
      await modal(page).waitFor();
      expect(await page.textContent(".update-modal h3")).toBe("New version available");
      // Trimmed, line break kept.
      expect(await page.innerText(".update-modal p")).toBe("Faster start.\nFewer crashes.");
      await page.click(".update-btn-secondary");
      expect(await modal(page).count()).toBe(0);

      await page.reload();
      await page.waitForSelector('html[data-screen-ready="updatePrompts"]', { state: "attached" });
      await page.evaluate(() => window.__updates.check());
      expect(await modal(page).count()).toBe(0);
      expect(await page.evaluate(() => window.__updates.state().available)).toEqual({ version: "1.0.61" });

      // A newer release than the one put off is offered again.
      await page.goto(page.url().replace("release=1.0.61", "release=1.0.62"));
      await modal(page).waitFor();
      expect(await page.evaluate(() => window.__updates.state().optional?.version)).toBe("1.0.62");
      expect(screen.errors).toEqual([]);
    } finally {
      await screen.close();
    }
  });

  it("a click beside the optional prompt closes it; a click inside, or a click or Escape during installation, does not", async () => {
    const screen = await open({ release: "1.0.61", min: "1.0.0" });
    const { page } = screen;
    try {
      await modal(page).waitFor();
      await page.click(".update-modal p");
      await page.evaluate(() => window.__updates.set({ installing: true }));
      await page.mouse.click(5, 5);
      await page.keyboard.press("Escape");
      expect(await modal(page).count()).toBe(1);

      await page.evaluate(() => window.__updates.set({ installing: false }));
      await page.mouse.click(5, 5);
      expect(await modal(page).count()).toBe(0);
      expect(await page.evaluate(() => sessionStorage.getItem("halvoren_update_later"))).toBe("1.0.61");
    } finally {
      await screen.close();
    }
  });

  it("the progress bar's width and text follow the progress", async () => {
    const screen = await open({ release: "1.0.61", min: "1.0.61" });
    const { page } = screen;
    try {
      await modal(page).waitFor();
      const shown = () =>
        page.evaluate(() => {
          const bar = document.querySelector(".update-progress-bar");
          const track = bar?.parentElement;
          if (!bar || !track) return null;
          const ratio = bar.getBoundingClientRect().width / track.getBoundingClientRect().width;
          return {
            percent: Math.round(ratio * 100),
            text: document.querySelector(".update-progress-text")?.textContent,
            button: document.querySelector(".update-btn") !== null,
          };
        });
      await page.evaluate(() => window.__updates.set({ installing: true, progress: 0 }));
      await expect.poll(shown).toEqual({ percent: 0, text: "Preparing update...", button: false });
      await page.evaluate(() => window.__updates.set({ progress: 0.423 }));
      await expect.poll(shown).toEqual({ percent: 42, text: "Downloading 42%...", button: false });
      await page.evaluate(() => window.__updates.set({ progress: 1 }));
      await expect.poll(shown).toEqual({ percent: 100, text: "Downloading 100%...", button: false });
      expect(screen.errors).toEqual([]);
    } finally {
      await screen.close();
    }
  });
});
