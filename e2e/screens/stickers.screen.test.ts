// The sticker panel in Chromium against the stand-ins: Alice's packs over
// the real socket and their pictures from the storage server (private paths,
// so they load only when signed), the tab remembered across openings, the
// recent tab, the sticker message, and the store adding and removing packs.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { SEED, startStandins, STICKER_SEED, type Standins } from "../../standin/index.ts";
import { seededStickerId } from "../../standin/world/stickers.ts";
import { accessTokenFor } from "../../standin/testing/session.ts";
import { useChromium } from "./harness/chromium";
import { openScreen, type OpenScreen } from "./harness/screen";

const browser = useChromium();
let standins: Standins;
let token: string;

const EVERYDAY = [1, 2, 3, 4].map((n) => seededStickerId(1, n));
const FERNS = [1, 2, 3].map((n) => seededStickerId(2, n));

beforeAll(async () => {
  standins = await startStandins();
  token = await accessTokenFor(standins, SEED.users.alice);
});

afterAll(async () => {
  await standins.stop();
});

async function withPicker(
  run: (page: Page, screen: OpenScreen) => Promise<void>,
  ready = ".sticker-pack-tabs",
): Promise<void> {
  const screen = await openScreen(browser(), "stickers", {
    shell: false,
    query: { ws: standins.urls.ws, token, storage: standins.urls.storage, key: standins.options.storageSigningKey },
  });
  try {
    await screen.page.waitForSelector(ready);
    await run(screen.page, screen);
    expect(screen.errors).toEqual([]);
  } finally {
    await screen.close();
  }
}

/** The tab labels in order, the selected one marked with "*". */
function tabs(page: Page): Promise<string[]> {
  return page.$$eval(".sticker-pack-tab", (buttons) =>
    buttons.map((button) => `${button.classList.contains("selected") ? "*" : ""}${button.textContent ?? ""}`),
  );
}

function gridIds(page: Page): Promise<string[]> {
  return page.$$eval(".sticker-cell", (cells) => cells.map((cell) => (cell as HTMLElement).dataset.stickerId ?? ""));
}

/** Waits until every picture in `selector` has loaded from the storage server. */
async function picturesLoaded(page: Page, selector: string): Promise<number> {
  await page.waitForFunction(
    (wanted) =>
      [...document.querySelectorAll<HTMLImageElement>(wanted)].every(
        (image) => image.complete && image.naturalWidth > 0,
      ),
    selector,
  );
  return page.$$eval(selector, (images) => images.length);
}

async function reopen(page: Page): Promise<void> {
  await page.click("#toggle-picker");
  await page.waitForSelector(".sticker-picker", { state: "detached" });
  await page.click("#toggle-picker");
  await page.waitForSelector(".sticker-pack-tabs");
}

function log(page: Page): Promise<string[]> {
  return page.evaluate(() => window.__screen.log);
}

describe("sticker picker", () => {
  it("opens on the first pack with signed pictures, and reopens on the tab chosen last", async () => {
    await withPicker(async (page) => {
      expect(await tabs(page)).toEqual(["+Store", "*Everyday", "Ferns & Friends"]);
      expect(await gridIds(page)).toEqual(EVERYDAY);
      expect(await picturesLoaded(page, ".sticker-cell img, .sticker-pack-thumb")).toBe(6);
      expect(await page.getAttribute(".sticker-pack-tab[data-pack-id] img", "alt")).toBe("Everyday");

      await page.click(`.sticker-pack-tab[data-pack-id="${STICKER_SEED.packs.ferns}"]`);
      expect(await gridIds(page)).toEqual(FERNS);
      await reopen(page);
      expect(await tabs(page)).toEqual(["+Store", "Everyday", "*Ferns & Friends"]);
    });
  });

  it("puts a tapped sticker in front of the recent tab and shows it as a sticker message", async () => {
    await withPicker(async (page) => {
      await page.click(`.sticker-cell[data-sticker-id="${EVERYDAY[1]}"]`);
      await page.click(`.sticker-cell[data-sticker-id="${EVERYDAY[2]}"]`);
      await page.click(`.sticker-pack-tab[data-pack-id="${STICKER_SEED.packs.ferns}"]`);
      await page.click(`.sticker-cell[data-sticker-id="${FERNS[0]}"]`);
      await page.click(`.sticker-pack-tab[data-pack-id="${STICKER_SEED.packs.everyday}"]`);
      await page.click(`.sticker-cell[data-sticker-id="${EVERYDAY[1]}"]`);
      expect(await log(page)).toEqual([EVERYDAY[1], EVERYDAY[2], FERNS[0], EVERYDAY[1]].map((id) => `tap:${id}`));

      expect(await tabs(page)).toEqual(["+Store", "🕘Recent", "*Everyday", "Ferns & Friends"]);
      await page.click(".sticker-pack-tab:has(.sticker-recent-icon)");
      expect(await gridIds(page)).toEqual([EVERYDAY[1], FERNS[0], EVERYDAY[2]]);
      await reopen(page);
      expect(await tabs(page)).toEqual(["+Store", "*🕘Recent", "Everyday", "Ferns & Friends"]);

      // The sticker messages: the signed picture, alt "Sticker"; a click opens the gallery only with an attachment.
      expect(await picturesLoaded(page, ".sticker-message img")).toBe(5);
      expect(await page.getAttribute(".sent-plain .sticker-message img", "alt")).toBe("Sticker");
      await page.click(".sent-plain .sticker-message");
      expect(await log(page)).toHaveLength(4);
      await page.click(".sent-with-attachment .sticker-message");
      expect((await log(page)).at(-1)).toBe("gallery:att-1");
    });
  });

  it("adds and removes packs in the store; going back shows the new tabs", async () => {
    await withPicker(async (page, screen) => {
      // A recent sticker from the pack about to be removed, with that pack's tab chosen.
      await page.click(`.sticker-pack-tab[data-pack-id="${STICKER_SEED.packs.ferns}"]`);
      await page.click(`.sticker-cell[data-sticker-id="${FERNS[0]}"]`);
      await page.click(".sticker-pack-tab.store");
      await page.waitForSelector(".sticker-store-row");

      const rows = await page.$$eval(".sticker-store-row", (elements) =>
        elements.map((row) => ({
          name: row.querySelector(".sticker-store-name")?.textContent,
          author: row.querySelector(".sticker-store-author")?.textContent ?? null,
          end: row.querySelector(".sticker-store-free, .sticker-store-toggle")?.className,
          label: row.querySelector(".sticker-store-free, .sticker-store-toggle")?.textContent,
        })),
      );
      expect(rows).toEqual([
        { name: "Everyday", author: null, end: "sticker-store-free", label: "Free" },
        { name: "Ferns & Friends", author: "Mira Lund", end: "sticker-store-toggle remove", label: "Delete" },
        { name: "Weather", author: null, end: "sticker-store-toggle add", label: "Add" },
      ]);
      expect(await picturesLoaded(page, ".sticker-store-thumb")).toBe(3);

      // Two presses before either answer: each button keeps its own mark until its own answer.
      const weather = `.sticker-store-row[data-pack-id="${STICKER_SEED.packs.weather}"] .sticker-store-toggle`;
      const ferns = `.sticker-store-row[data-pack-id="${STICKER_SEED.packs.ferns}"] .sticker-store-toggle`;
      standins.control.holdMethod("addStickerPack");
      standins.control.holdMethod("removeStickerPack");
      await page.click(weather);
      await page.waitForSelector(`${weather}:disabled`);
      expect(await page.textContent(weather)).toBe("...");
      await page.click(ferns);
      await page.waitForSelector(`${ferns}:disabled`);
      expect([await page.textContent(weather), await page.textContent(ferns)]).toEqual(["Add", "..."]);

      standins.control.releaseHeld("addStickerPack");
      await page.waitForSelector(`${weather}.remove:not(:disabled)`);
      expect([await page.textContent(weather), await page.textContent(ferns)]).toEqual(["Delete", "..."]);
      standins.control.releaseHeld("removeStickerPack");
      await page.waitForSelector(`${ferns}.add:not(:disabled)`);
      expect(await page.textContent(ferns)).toBe("Add");

      // A refused add is logged and leaves the pack as it was.
      standins.control.setMethodRule("addStickerPack", { error: { code: 500, message: "store closed" }, times: 1 });
      await page.click(ferns);
      await page.waitForSelector(`${ferns}.add:not(:disabled)`);
      await page.waitForFunction(() => document.querySelector(".sticker-store-toggle:disabled") === null);
      // The page's console reaches the test a moment after the page logged it.
      await expect.poll(() => screen.errors.length).toBe(1);
      expect(screen.errors.splice(0)).toEqual([expect.stringContaining("Failed to toggle sticker pack:")]);
      expect(await page.textContent(ferns)).toBe("Add");

      await page.click(".sticker-store-back");
      await page.waitForSelector(`.sticker-pack-tab[data-pack-id="${STICKER_SEED.packs.weather}"]`);
      // The removed pack's tab and its recent sticker are gone; the grid of the vanished tab is empty.
      expect(await tabs(page)).toEqual(["+Store", "Everyday", "Weather"]);
      expect(await page.textContent(".sticker-grid")).toBe("No stickers");
    });
  });

  it("offers the store when the packs could not be loaded, and shows the packs after it", async () => {
    standins.control.setMethodRule("getMyStickers", { error: { code: 500, message: "down" } });
    await withPicker(async (page, screen) => {
      expect(await page.textContent(".sticker-picker")).toBe("No sticker packs yetOpen Sticker Store");
      await expect.poll(() => screen.errors.length).toBeGreaterThan(0);
      expect(screen.errors.splice(0)).toContainEqual(expect.stringContaining("loading the sticker packs failed"));
      standins.control.clearMethodRules("getMyStickers");
      await page.click(".sticker-store-open-btn");
      await page.waitForSelector(".sticker-store-row");
      await page.click(".sticker-store-back");
      await page.waitForSelector(".sticker-pack-tabs");
      expect((await tabs(page)).at(1)).toBe("*Everyday");
    }, ".sticker-store-open-btn");
  });
});
