// The signed-in root in Chromium: the narrow layout below 600 px, the
// sidebar's width (stored, clamped, dragged), the connection banner's
// delay, and the page-wide rules for selections and the context menu.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { useChromium } from "./harness/chromium";
import { openScreen, type OpenScreen } from "./harness/screen";

const browser = useChromium();

async function withRoot(
  options: { width: number; stored?: string },
  test: (page: Page, screen: OpenScreen) => Promise<void>,
): Promise<void> {
  const screen = await openScreen(browser(), "rootLayout", {
    viewport: { width: options.width, height: 700 },
    query: options.stored === undefined ? {} : { stored: options.stored },
  });
  try {
    await screen.page.waitForSelector(".app");
    await test(screen.page, screen);
  } finally {
    await screen.close();
  }
}

function layout(page: Page) {
  return page.evaluate(() => ({
    sidebar: document.querySelector(".sidebar-wrapper")?.getBoundingClientRect().width ?? null,
    handle: document.querySelector(".resize-handle") !== null,
    chat: document.querySelector(".chat-header-name")?.textContent ?? null,
    back: document.querySelector(".back-button") !== null,
    empty: document.querySelector(".empty-chat") !== null,
  }));
}

/** Opens the channel and waits for its conversation, whose code loads the first time. */
async function selectChannel(page: Page, id: string): Promise<void> {
  await page.evaluate((id) => window.__rootApp?.stores.view.update({ selectedChannelId: id }), id);
  await page.waitForSelector(".chat-header-name");
}

describe("narrow layout", () => {
  it("at 599 px shows the sidebar alone, then the conversation alone, and back returns", async () => {
    await withRoot({ width: 599 }, async (page) => {
      expect(await layout(page)).toEqual({ sidebar: 599, handle: false, chat: null, back: false, empty: false });
      await selectChannel(page, "c-general");
      expect(await layout(page)).toEqual({ sidebar: null, handle: false, chat: "General", back: true, empty: false });
      await page.click(".back-button");
      expect(await layout(page)).toEqual({ sidebar: 599, handle: false, chat: null, back: false, empty: false });
    });
  });

  it("at 600 px shows the sidebar with its handle beside the pane", async () => {
    await withRoot({ width: 600 }, async (page) => {
      expect(await layout(page)).toEqual({ sidebar: 320, handle: true, chat: null, back: false, empty: true });
      await selectChannel(page, "c-general");
      expect(await layout(page)).toEqual({ sidebar: 320, handle: true, chat: "General", back: false, empty: false });
    });
  });

  it("turns narrow when the window shrinks below 600 px and back when it grows", async () => {
    await withRoot({ width: 800 }, async (page) => {
      await selectChannel(page, "c-general");
      await page.setViewportSize({ width: 599, height: 700 });
      await page.waitForSelector(".back-button");
      expect(await layout(page)).toMatchObject({ sidebar: null, chat: "General" });
      await page.setViewportSize({ width: 600, height: 700 });
      await page.waitForSelector(".resize-handle");
      expect(await layout(page)).toMatchObject({ sidebar: 320, chat: "General", back: false });
    });
  });
});

describe("sidebar width", () => {
  it.each(["2500", "abc", "230"])("a stored %j starts at 320", async (stored) => {
    await withRoot({ width: 1000, stored }, async (page) => {
      expect((await layout(page)).sidebar).toBe(320);
    });
  });

  it("starts a stored 700 at 560 in a 1000 px window, keeps it when widened, and drags up to 920", async () => {
    await withRoot({ width: 1000, stored: "700" }, async (page) => {
      expect((await layout(page)).sidebar).toBe(560);
      await page.setViewportSize({ width: 1400, height: 700 });
      await page.waitForFunction(() => window.innerWidth === 1400);
      expect((await layout(page)).sidebar).toBe(560);

      const handle = await page.locator(".resize-handle").boundingBox();
      if (handle === null) throw new Error("no resize handle on screen");
      await page.mouse.move(handle.x + handle.width / 2, 300);
      await page.mouse.down();
      const during = await page.evaluate(() => document.body.classList.contains("sidebar-resizing"));
      await page.mouse.move(800, 300, { steps: 4 });
      expect((await layout(page)).sidebar).toBe(800);
      await page.mouse.move(1200, 300, { steps: 4 });
      await page.mouse.up();
      expect(during).toBe(true);
      expect(await page.evaluate(() => document.body.classList.contains("sidebar-resizing"))).toBe(false);
      expect((await layout(page)).sidebar).toBe(920);
      expect(await page.evaluate(() => localStorage.getItem("chat_sidebar_width"))).toBe("920");
    });
  });
});

describe("connection banner", () => {
  it("stays away for a 2 s drop, shows after 3 s of a longer one, and goes when the link is back", async () => {
    await withRoot({ width: 1000 }, async (page) => {
      // From the page's start, so the root's first timer is a fake one too.
      await page.clock.install();
      await page.reload();
      await page.waitForSelector(".app");
      // Time moves only when the test says. The pause lies far enough ahead
      // that a busy machine has not passed it by the time it is asked for;
      // the timers it runs through end before the first check below.
      await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 5_000);
      const connected = (value: boolean) =>
        page.evaluate((value) => window.__rootApp?.stores.session.update({ connected: value }), value);
      const banner = () =>
        page.evaluate(() => ({
          text: document.querySelector(".connection-banner")?.textContent ?? null,
          hasBanner: document.querySelector(".app")?.classList.contains("has-banner") ?? false,
          top: document.querySelector(".sidebar-wrapper")?.getBoundingClientRect().top ?? null,
        }));
      await connected(true);
      await connected(false);
      await page.clock.runFor(2000);
      await connected(true);
      await page.clock.runFor(5000);
      expect(await banner()).toEqual({ text: null, hasBanner: false, top: 0 });

      await connected(false);
      await page.clock.runFor(2999);
      expect((await banner()).text).toBeNull();
      await page.clock.runFor(1);
      expect(await banner()).toEqual({ text: "Connecting to server...", hasBanner: true, top: 28 });
      await connected(true);
      expect(await banner()).toEqual({ text: null, hasBanner: false, top: 0 });
    });
  });
});

describe("page-wide input rules", () => {
  it("ends a selection dragged into the next message at the end of the first", async () => {
    await withRoot({ width: 1000 }, async (page) => {
      const first = await page.locator("#first").boundingBox();
      const second = await page.locator("#second").boundingBox();
      if (first === null || second === null) throw new Error("no message texts on screen");
      // Inside the words (the boxes are wider than their text).
      await page.mouse.move(first.x + 30, first.y + first.height / 2);
      await page.mouse.down();
      await page.mouse.move(second.x + 30, second.y + second.height / 2, { steps: 5 });
      await page.mouse.up();
      await page.waitForFunction(() => {
        const range = window.getSelection()?.getRangeAt(0);
        return range !== undefined && document.getElementById("first")?.contains(range.endContainer) === true;
      });
      const selected = await page.evaluate(() => window.getSelection()?.toString() ?? "");
      // From where the drag began to the end of the first text, nothing of the second.
      expect(selected).toMatch(/^\w* ?message text$/);
      expect("First message text".endsWith(selected)).toBe(true);
    });
  });

  it("keeps the browser's menu from a message but not from a text field", async () => {
    await withRoot({ width: 1000 }, async (page) => {
      await page.evaluate(() => {
        const seen: boolean[] = [];
        window.addEventListener("contextmenu", (event) => seen.push(event.defaultPrevented));
        window.__screen.results.menus = seen;
      });
      await page.click("#second", { button: "right" });
      await page.click(".fixture-field", { button: "right" });
      await page.click(".empty-chat", { button: "right" });
      expect(await page.evaluate(() => window.__screen.results.menus)).toEqual([true, false, true]);
    });
  });
});
