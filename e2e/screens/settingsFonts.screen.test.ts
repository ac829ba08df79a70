// The font list of the settings panel in Chromium against the storage
// stand-in: a download that fails leaves the default font in place and
// keeps its "Download failed" mark through later redraws, until the font
// is chosen again.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { SEED, startStandins, type Standins } from "../../standin/index.ts";
import { accessTokenFor } from "../../standin/testing/session.ts";
import { useChromium } from "./harness/chromium";
import { openScreen } from "./harness/screen";

const browser = useChromium();
let standins: Standins;
let token: string;

beforeAll(async () => {
  standins = await startStandins();
  token = await accessTokenFor(standins, SEED.users.alice);
});

afterAll(async () => {
  await standins.stop();
});

interface FontButton {
  name: string;
  active: boolean;
  disabled: boolean;
  state: string;
}

// The theme buttons share the class: the fonts are the second row of them.
const FONT_ROW = ".settings-theme-options >> nth=1";

function fontButtons(page: Page): Promise<FontButton[]> {
  return page.locator(FONT_ROW).evaluate((row) =>
    [...row.querySelectorAll<HTMLButtonElement>(".settings-theme-btn")].map((button) => ({
      name: button.firstChild?.textContent ?? "",
      active: button.classList.contains("active"),
      disabled: button.disabled,
      state: button.querySelector(".settings-font-state")?.textContent ?? "",
    })),
  );
}

function penButton(page: Page): Promise<FontButton | undefined> {
  return fontButtons(page).then((buttons) => buttons.find((button) => button.name === "Nanum Pen Script"));
}

function appFont(page: Page): Promise<string> {
  return page.evaluate(() => document.documentElement.style.getPropertyValue("--app-font"));
}

function storageAnswers(path: string): (number | undefined)[] {
  return standins.control
    .readLog()
    .filter((entry) => entry.server === "storage" && entry.name === "GET" && entry.path?.includes(path))
    .map((entry) => entry.status);
}

describe("the font list", () => {
  it("keeps a failed download's mark through redraws until the font is chosen again", async () => {
    standins.control.clearLog();
    standins.control.failStorageGets({ pathContains: "NanumPenScript", status: 503, times: 1 });
    const screen = await openScreen(browser(), "settingsPanel", {
      shell: false,
      query: { ws: standins.urls.ws, token, category: "general" },
    });
    // The build's storage server is the stand-in here; a download can be held until the test lets it through.
    let hold: Promise<void> = Promise.resolve();
    await screen.context.route(
      (url) => url.pathname.startsWith("/public/halvoren/fonts/"),
      async (route) => {
        await hold;
        const response = await route.fetch({
          url: `${standins.urls.storage}${new URL(route.request().url()).pathname}`,
        });
        await route.fulfill({ response });
      },
    );
    try {
      const { page } = screen;
      await page.waitForFunction(() => window.__screen.log.includes("ready"));
      const pen = page.locator(FONT_ROW).locator(".settings-theme-btn", { hasText: "Nanum Pen Script" });
      expect((await fontButtons(page)).map(({ name, active }) => ({ name, active }))).toEqual([
        { name: "Default", active: true },
        { name: "Nanum Pen Script", active: false },
        { name: "Gaegu", active: false },
      ]);

      await pen.click();
      await expect
        .poll(() => penButton(page))
        .toEqual({
          name: "Nanum Pen Script",
          active: true,
          disabled: false,
          state: " · Download failed",
        });
      expect(storageAnswers("NanumPenScript")).toEqual([503]);
      expect(await appFont(page)).toBe('"Pretendard"');

      // Another setting redraws the category: the mark stays.
      await page.click('.settings-theme-btn:text-is("Dark")');
      await page.waitForSelector('.settings-theme-btn.active:text-is("Dark")');
      expect(await penButton(page)).toMatchObject({ active: true, state: " · Download failed" });

      // Chosen again: the mark gives way to the download, held until the test lets it through.
      let release: () => void = () => {};
      hold = new Promise<void>((resolve) => (release = resolve));
      await pen.click();
      await expect
        .poll(() => penButton(page))
        .toEqual({
          name: "Nanum Pen Script",
          active: true,
          disabled: true,
          state: " · Downloading...",
        });
      release();
      await expect
        .poll(() => penButton(page))
        .toEqual({
          name: "Nanum Pen Script",
          active: true,
          disabled: false,
          state: "",
        });
      expect(await appFont(page)).toBe('"NanumPenScript"');
      expect(await pen.evaluate((button) => button.style.fontFamily)).toContain("NanumPenScript");
      expect(storageAnswers("NanumPenScript")).toEqual([503, 200]);
    } finally {
      await screen.close();
    }
  });
});
