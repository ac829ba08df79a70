// The chat background dialog in Chromium against the stand-ins: thumbnails
// from the storage server, a photo uploaded through the API's presign and
// the object store, updateMe over the real socket.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, beforeEach, describe, expect, inject, it } from "vitest";

import { SEED, startStandins, type Standins } from "../../standin/index.ts";
import { BACKGROUND_FILES, BACKGROUND_SIZE, backgroundPath } from "../../standin/storage/backgrounds.ts";
import { accessTokenFor } from "../../standin/testing/session.ts";
import { useChromium } from "./harness/chromium";
import { openScreen, type OpenScreen } from "./harness/screen";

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

beforeEach(() => {
  standins.control.clearObjectRules();
  standins.control.clearMethodRules();
  standins.control.clearLog();
});

/** Opens the dialog for a user with these settings; the page's REST paths reach the stand-in API. */
async function openDialog(settings: object): Promise<OpenScreen> {
  const screen = await openScreen(browser(), "chatBackground", {
    shell: false,
    query: { storage: standins.urls.storage, ws: standins.urls.ws, token, settings: JSON.stringify(settings) },
  });
  const site = new URL(inject("screensUrl")).origin;
  await screen.context.route(
    (url) => url.origin === site && url.pathname.startsWith("/api/"),
    async (route) => {
      const url = new URL(route.request().url());
      const response = await route.fetch({ url: `${standins.urls.api}${url.pathname}${url.search}` });
      await route.fulfill({ response });
    },
  );
  await screen.page.waitForSelector(".chat-bg-modal");
  return screen;
}

async function withDialog(settings: object, run: (page: Page, screen: OpenScreen) => Promise<void>): Promise<void> {
  const screen = await openDialog(settings);
  try {
    await run(screen.page, screen);
  } finally {
    await screen.close();
  }
}

interface DialogState {
  active: string[];
  mine: string[];
  other: string[];
  samples: { mine: string; other: string };
  preview: string;
  photo: { label: string; image: string };
  save: { text: string; disabled: boolean };
}

function dialogState(page: Page): Promise<DialogState> {
  return page.evaluate(() => {
    const all = (selector: string) => [...document.querySelectorAll<HTMLElement>(selector)];
    const one = (selector: string) => {
      const element = document.querySelector<HTMLElement>(selector);
      if (element === null) throw new Error(`no ${selector}`);
      return element;
    };
    const save = one(".modal-footer .modal-btn.primary") as HTMLButtonElement;
    const photo = one('[data-cell="photo"]');
    return {
      active: all(".chat-bg-grid .chat-bg-cell.active").map((cell) => cell.dataset.cell ?? ""),
      mine: all('.chat-bg-swatches[data-side="mine"] .active').map((swatch) => swatch.dataset.key ?? ""),
      other: all('.chat-bg-swatches[data-side="other"] .active').map((swatch) => swatch.dataset.key ?? ""),
      samples: {
        // As painted, not mid-way through the colour transition.
        mine: one(".chat-bg-sample.mine").style.backgroundColor,
        other: one(".chat-bg-sample.other").style.backgroundColor,
      },
      preview: getComputedStyle(one(".chat-bg-preview")).backgroundImage,
      photo: { label: photo.textContent ?? "", image: getComputedStyle(photo).backgroundImage },
      save: { text: save.textContent ?? "", disabled: save.disabled },
    };
  });
}

/** The width and height of each image, loaded by the page from its CSS url(). */
function loadedImages(page: Page, selector: string): Promise<{ url: string; width: number; height: number }[]> {
  return page.evaluate(async (selector) => {
    const urls = [...document.querySelectorAll(selector)]
      .map((element) => /^url\("(.*)"\)$/.exec(getComputedStyle(element).backgroundImage)?.[1] ?? "")
      .filter((url) => url !== "");
    return Promise.all(
      urls.map(async (url) => {
        const image = new Image();
        image.src = url;
        await image.decode().catch(() => {});
        return { url, width: image.naturalWidth, height: image.naturalHeight };
      }),
    );
  }, selector);
}

const thumb = (file: string) =>
  `${standins.urls.storage}/public/w_300,h_300,c_cover,f_webp/images/backgrounds/${file}.png`;
const cssUrl = (url: string) => `url("${url}")`;
const updateMeCalls = () =>
  standins.control
    .readLog()
    .filter((entry) => entry.kind === "rpc" && entry.name === "updateMe")
    .map((entry) => ({ status: entry.status, params: entry.detail?.params }));
const screenLog = (page: Page) => page.evaluate(() => window.__screen.log);
const setPick = (page: Page, pick: { name: string; base64: string } | null) =>
  page.evaluate((next) => {
    window.__screen.results.pick = next;
  }, pick);
const fixturePng = () => standins.store.objects.get(backgroundPath("cute_cloud"))?.bytes.toString("base64") ?? "";

const rgb = (hex: string) => {
  const n = Number.parseInt(hex.slice(1), 16);
  return `rgb(${n >> 16}, ${(n >> 8) & 255}, ${n & 255})`;
};

describe("the chat background dialog", () => {
  it("marks the user's background and colours and shows every pattern from the storage server", async () => {
    const settings = {
      chat_background: { type: "preset", use_default: false, preset: "waveAqua" },
      my_bubble_color: "mint",
      other_bubble_color: "latte",
    };
    await withDialog(settings, async (page, screen) => {
      expect(await dialogState(page)).toMatchObject({
        active: ["wave_aqua"],
        mine: ["mint"],
        other: ["latte"],
        samples: { mine: rgb("#0D9488"), other: rgb("#F0E2D2") },
        preview: cssUrl(thumb("wave_aqua")),
        photo: { label: "Choose photo", image: "none" },
        save: { text: "Save", disabled: false },
      });
      const titles = await page.$$eval(".chat-bg-grid .chat-bg-cell[title]", (cells) =>
        cells.map((cell) => cell.getAttribute("title")),
      );
      expect(titles.slice(0, 3)).toEqual(["Stripes", "Waves", "Checkered"]);
      expect(await loadedImages(page, ".chat-bg-grid .chat-bg-cell[title]")).toEqual(
        BACKGROUND_FILES.map((file) => ({ url: thumb(file), width: BACKGROUND_SIZE, height: BACKGROUND_SIZE })),
      );
      expect(screen.errors).toEqual([]);
    });
  });

  it.each([
    { what: "no settings", settings: {}, active: "none", mine: "blue", other: "gray", preview: null },
    {
      what: "auto",
      settings: { chat_background: { type: "auto", use_default: true }, my_bubble_color: "black" },
      active: "auto",
      mine: "black",
      other: "gray",
      preview: "stripe_cream_yellow",
    },
    {
      what: "an unknown preset",
      settings: { chat_background: { type: "preset", use_default: false, preset: "retired" } },
      active: null,
      mine: "blue",
      other: "gray",
      preview: null,
    },
  ])("with $what marks $active", async ({ settings, active, mine, other, preview }) => {
    await withDialog(settings, async (page) => {
      expect(await dialogState(page)).toMatchObject({
        active: active === null ? [] : [active],
        mine: [mine],
        other: [other],
        preview: preview === null ? "none" : cssUrl(thumb(preview)),
      });
    });
  });

  it("advances a sample bubble to the next colour, the others' from latte back to gray", async () => {
    await withDialog({ my_bubble_color: "black", other_bubble_color: "latte" }, async (page) => {
      await page.click(".chat-bg-sample.other");
      expect(await dialogState(page)).toMatchObject({ other: ["gray"], samples: { other: rgb("#F2F2F7") } });
      await page.click(".chat-bg-sample.other");
      expect(await dialogState(page)).toMatchObject({ other: ["soft_pink"], samples: { other: rgb("#FFE3E8") } });
      await page.click(".chat-bg-sample.mine");
      expect(await dialogState(page)).toMatchObject({ mine: ["blue"], samples: { mine: rgb("#007AFF") } });
      expect(await page.textContent(".chat-bg-hint")).toBe("Click a bubble to try the next color");
    });
  });

  it("uploads a photo through presign and the object store with its own type, shows it signed, and saves it", async () => {
    await withDialog({ my_bubble_color: "rose" }, async (page, screen) => {
      await setPick(page, { name: "beach.png", base64: fixturePng() });
      await page.click('[data-cell="photo"]');
      await page.waitForSelector('[data-cell="photo"].active');

      const presigns = standins.control.readLog().filter((entry) => entry.path === "/api/v1/files/presign");
      expect(presigns.map((entry) => entry.status)).toEqual([200]);
      const stored = [...standins.store.objects.entries()].filter(([key]) => key.startsWith("files/background/"));
      expect(stored.map(([key, object]) => [key.split("/").at(-1), object.contentType])).toEqual([
        ["beach.png", "image/png"],
      ]);
      const path = stored[0]?.[0] ?? "";

      const state = await dialogState(page);
      expect(state.active).toEqual(["photo"]);
      expect(state.photo.label).toBe("Choose photo");
      expect(state.preview).toBe(state.photo.image);
      expect(state.photo.image).toMatch(
        new RegExp(`^url\\("${standins.urls.storage}/${path}\\?sig=[\\w-]{43}&exp=\\d+"\\)$`),
      );
      // The storage server accepts the signature and answers the bytes.
      expect(await loadedImages(page, '[data-cell="photo"]')).toMatchObject([
        { width: BACKGROUND_SIZE, height: BACKGROUND_SIZE },
      ]);

      await page.click(".modal-footer .modal-btn.primary");
      await page.waitForFunction(() => window.__screen.log.includes("closed"));
      expect(updateMeCalls()).toEqual([
        {
          status: 0,
          params: {
            settings: {
              chat_background: { type: "image", use_default: false, image_url: path },
              my_bubble_color: "rose",
              other_bubble_color: "gray",
            },
          },
        },
      ]);
      expect(await screenLog(page)).toEqual(["pick:Image", "saved", "closed"]);
      expect(screen.errors).toEqual([]);
    });
  });

  it("does nothing when the file chooser is cancelled", async () => {
    await withDialog({}, async (page) => {
      const before = await dialogState(page);
      await setPick(page, null);
      await page.click('[data-cell="photo"]');
      await page.waitForFunction(() => window.__screen.log.includes("pick:Image"));
      expect(await dialogState(page)).toEqual(before);
      expect(standins.control.readLog().filter((entry) => entry.path === "/api/v1/files/presign")).toEqual([]);
    });
  });

  it.each([
    {
      what: "a preset and two colours",
      clicks: [
        '[data-cell="triangle_coral"]',
        '[data-side="mine"] [data-key="indigo"]',
        '[data-side="other"] [data-key="soft_mint"]',
      ],
      sent: {
        chat_background: { type: "preset", use_default: false, preset: "triangle_coral" },
        my_bubble_color: "indigo",
        other_bubble_color: "soft_mint",
      },
    },
    {
      what: "auto",
      clicks: ['[data-cell="auto"]'],
      sent: {
        chat_background: { type: "auto", use_default: true },
        my_bubble_color: "rose",
        other_bubble_color: "gray",
      },
    },
    {
      what: "none",
      clicks: ['[data-cell="wave_aqua"]', '[data-cell="none"]'],
      sent: {
        chat_background: { type: "none", use_default: true },
        my_bubble_color: "rose",
        other_bubble_color: "gray",
      },
    },
  ])("saves exactly the chosen settings: $what", async ({ clicks, sent }) => {
    const settings = {
      chat_background: { type: "image", use_default: false, image_url: "files/background/old/a.png" },
      my_bubble_color: "rose",
    };
    await withDialog(settings, async (page) => {
      for (const selector of clicks) await page.click(selector);
      await page.click(".modal-footer .modal-btn.primary");
      await page.waitForFunction(() => window.__screen.log.includes("closed"));
      expect(updateMeCalls()).toEqual([{ status: 0, params: { settings: sent } }]);
      expect(await screenLog(page)).toEqual(["saved", "closed"]);
    });
  });

  it("keeps everything as it was when the upload fails", async () => {
    await withDialog(
      { chat_background: { type: "preset", use_default: false, preset: "cute_hello" } },
      async (page, screen) => {
        const before = await dialogState(page);
        standins.control.failObjectPuts({ times: 1, status: 500 });
        await setPick(page, { name: "beach.png", base64: fixturePng() });
        await page.click('[data-cell="photo"]');
        const logged = () => screen.errors.filter((error) => error.includes("[ChatBg] image pick failed:")).length;
        await expect.poll(logged).toBe(1);
        await page.waitForSelector('[data-cell="photo"][aria-busy="false"]');
        expect(await dialogState(page)).toEqual(before);
        expect(standins.control.readLog().some((entry) => entry.server === "objects" && entry.status === 500)).toBe(
          true,
        );
      },
    );
  });

  it("stays open with its choices and an enabled button when the save fails, and saves on the next try", async () => {
    await withDialog({ my_bubble_color: "rose" }, async (page, screen) => {
      await page.click('[data-cell="cute_emoji"]');
      const before = await dialogState(page);
      standins.control.setMethodRule("updateMe", { error: { code: 500, message: "unavailable" }, times: 1 });
      await page.click(".modal-footer .modal-btn.primary");
      await expect.poll(() => screen.errors.length).toBe(1);
      await page.waitForSelector(".modal-footer .modal-btn.primary:not(:disabled)");
      expect(await dialogState(page)).toEqual(before);
      expect(await screenLog(page)).toEqual([]);
      expect(screen.errors).toEqual([expect.stringContaining("[ChatBg] save failed:")]);

      await page.click(".modal-footer .modal-btn.primary");
      await page.waitForFunction(() => window.__screen.log.includes("closed"));
      expect(updateMeCalls().map((call) => call.status)).toEqual([500, 0]);
    });
  });

  it.each([
    { what: "Cancel", close: (page: Page) => page.click(".modal-footer .modal-btn.cancel") },
    { what: "Escape", close: (page: Page) => page.keyboard.press("Escape") },
    { what: "a press on the overlay", close: (page: Page) => page.mouse.click(5, 5) },
  ])("$what closes without saving", async ({ close }) => {
    await withDialog({}, async (page) => {
      await page.click('[data-cell="auto"]');
      await close(page);
      await page.waitForFunction(() => window.__screen.log.includes("closed"));
      expect(await screenLog(page)).toEqual(["closed"]);
      expect(updateMeCalls()).toEqual([]);
    });
  });
});
