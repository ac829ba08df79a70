// The chats tab in Chromium against the stand-ins: the message search
// asked once, 300 ms after the last key, under the page's clock; the row
// menu's calls and the reload they ask for; a search answer that arrives
// after a space switch never shown; and first steps only once the server's
// list is in, never from what was shown before it.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";

import { SEED, startStandins, type Standins } from "../../standin/index.ts";
import { PERSONAL_TENANT_ID } from "../../standin/records.ts";
import { accessTokenFor, connectAs } from "../../standin/testing/session.ts";
import type { TestSocket } from "../../standin/testing/socketClient.ts";
import { useChromium } from "./harness/chromium";
import { openScreen, type OpenScreen } from "./harness/screen";
import { wheelSwipe } from "./harness/wheel";

const browser = useChromium();
let standins: Standins;
let otherDevice: TestSocket;

beforeAll(async () => {
  standins = await startStandins();
  otherDevice = await connectAs(standins, SEED.users.alice);
});

afterAll(async () => {
  otherDevice.close();
  await standins.stop();
});

beforeEach(() => {
  standins.control.clearLog();
  standins.control.clearMethodRules();
});

async function withChats(
  user: { id: string; nickname: string },
  run: (page: Page, screen: OpenScreen) => Promise<void>,
  ready = true,
): Promise<void> {
  const token = await accessTokenFor(standins, user.id);
  const screen = await openScreen(browser(), "chatList", {
    shell: false,
    query: { ws: standins.urls.ws, token, me: user.id, nickname: user.nickname },
  });
  try {
    if (ready)
      await screen.page.waitForFunction(() => window.__screen.log.some((line) => line.startsWith("channels:")));
    await run(screen.page, screen);
    expect(screen.errors).toEqual([]);
  } finally {
    await screen.close();
  }
}

const ALICE = { id: SEED.users.alice, nickname: "Alice" };
const CAROL = { id: SEED.users.carol, nickname: "Carol" };

function requests(method: string): Record<string, unknown>[] {
  return standins.control
    .readLog()
    .filter((entry) => entry.kind === "rpc" && entry.name === method)
    .map((entry) => entry.detail?.params as Record<string, unknown>);
}

function log(page: Page): Promise<string[]> {
  return page.evaluate(() => window.__screen.log);
}

function texts(page: Page, selector: string): Promise<string[]> {
  return page.$$eval(selector, (nodes) => nodes.map((node) => (node.textContent ?? "").replace(/\s+/g, " ").trim()));
}

async function settledCount(page: Page, line: string): Promise<number> {
  return (await log(page)).filter((entry) => entry === line).length;
}

describe("searching the chats", () => {
  it("filters the rows at once and asks for the messages once, 300 ms after the last key", async () => {
    await withChats(ALICE, async (page) => {
      await page.waitForSelector(`[data-channel-id="${SEED.channels.aliceBob}"]`);
      await page.clock.install();
      await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1_000);

      await page.click(".sidebar-search input");
      await page.keyboard.type("bo");
      expect(
        await page.$$eval(".channel-list .channel-item", (rows) =>
          rows.map((row) => row.getAttribute("data-channel-id")),
        ),
      ).toEqual([SEED.channels.aliceBob]);
      await page.clock.runFor(200);
      await page.keyboard.type("b");
      await page.clock.runFor(299);
      // Give a request that should not have been made the time to arrive.
      await otherDevice.request("ping");
      expect(requests("searchMessages")).toEqual([]);
      await page.clock.runFor(1);
      await page.waitForSelector(".search-result-item");
      expect(requests("searchMessages")).toEqual([{ q: "bob", limit: 20, tenant_id: PERSONAL_TENANT_ID }]);
      expect(await texts(page, ".search-result-item .channel-name")).toEqual(["Bob"]);
      expect(await texts(page, ".search-result-item .channel-preview")).toEqual(["Alice Hi Bob, how are you?"]);
      expect(await texts(page, ".search-section-title")).toEqual(["Messages", "Chats"]);

      const id = await page.getAttribute(".search-result-item", "data-message-id");
      await page.click(".search-result-item");
      expect((await log(page)).at(-1)).toBe(`select:${SEED.channels.aliceBob}:${id}`);
    });
  });

  it("never shows the answer of a search made in the space the user has left", async () => {
    // The personal space's search answers late; the workspace's at once.
    standins.control.setMethodRule("searchMessages", { delayMs: 1_500, times: 1 });
    await withChats(ALICE, async (page) => {
      await page.fill(".sidebar-search input", "o");
      // Asked and not yet answered.
      await page.waitForSelector(".loading-text");

      await page.evaluate((team) => window.__chatList?.switchSpace(team), SEED.tenant);
      await page.waitForFunction((team) => window.__screen.log.includes(`channels:${team}`), SEED.tenant);
      expect(await page.inputValue(".sidebar-search input")).toBe("");
      await page.fill(".sidebar-search input", "o");
      await page.waitForSelector(".search-result-item");
      // Both answers are in, the late one last.
      await page.waitForFunction(
        () => window.__screen.log.filter((line) => line === "answered:searchMessages").length === 2,
      );
      // The stand-in logs a call once it has answered it: the workspace's first.
      expect(requests("searchMessages")).toEqual([
        { q: "o", limit: 20, tenant_id: SEED.tenant },
        { q: "o", limit: 20, tenant_id: PERSONAL_TENANT_ID },
      ]);
      expect(await texts(page, ".search-result-item .channel-preview")).toEqual(["Carol Welcome to Northwind."]);
      expect(await page.$(".loading-text")).toBeNull();
      expect(await settledCount(page, "answered:searchMessages")).toBe(2);
    });
  });
});

describe("the row menu", () => {
  async function choose(page: Page, channelId: string, entry: string): Promise<void> {
    await page.click(`.channel-list [data-channel-id="${channelId}"]`, { button: "right" });
    await page.click(`.channel-context-menu [data-entry="${entry}"]`);
    expect(await page.$(".channel-context-menu")).toBeNull();
  }

  it("pins, mutes and hides typing through the server, the list reloading after each", async () => {
    await withChats(ALICE, async (page) => {
      const bob = `.channel-list [data-channel-id="${SEED.channels.aliceBob}"]`;
      await page.click(bob, { button: "right" });
      expect(await texts(page, ".channel-context-menu .context-menu-item")).toEqual([
        "📌 Pin to top",
        "🔔 Mute notifications",
        "⌨️ Hide typing indicator",
      ]);
      // A click elsewhere closes it without a call.
      await page.click(".sidebar-tab-title");
      expect(await page.$(".channel-context-menu")).toBeNull();

      for (const entry of ["pin", "mute", "typing"]) {
        const reloads = await settledCount(page, "channelsChanged");
        await choose(page, SEED.channels.aliceBob, entry);
        await page.waitForFunction(
          (count) => window.__screen.log.filter((line) => line === "channelsChanged").length > count,
          reloads,
        );
      }
      await page.waitForFunction(
        (row) => document.querySelectorAll(`${row} .channel-state-icons svg`).length === 3,
        bob,
      );
      expect(await page.getAttribute(bob, "class")).toContain("pinned");
      expect(requests("updateMemberSettings").map((params) => Object.keys(params.settings as object))).toEqual([
        ["pinned_at"],
        ["show_typing_indicator"],
      ]);
      expect(requests("updateNotification")).toEqual([{ channel_id: SEED.channels.aliceBob, notification: "none" }]);

      // And back: every entry now offers the opposite.
      await page.click(bob, { button: "right" });
      expect(await texts(page, ".channel-context-menu .context-menu-item")).toEqual([
        "📌 Unpin from top",
        "🔔 Unmute notifications",
        "⌨️ Show typing indicator",
      ]);
      await page.keyboard.press("Escape");
      expect(await page.$(".channel-context-menu")).toBeNull();
      for (const entry of ["pin", "mute", "typing"]) await choose(page, SEED.channels.aliceBob, entry);
      await page.waitForFunction(
        (row) => document.querySelectorAll(`${row} .channel-state-icons svg`).length === 0,
        bob,
      );
      expect(requests("updateMemberSettings").at(-2)).toEqual({
        channel_id: SEED.channels.aliceBob,
        settings: { pinned_at: null },
      });
    });
  });
});

describe("pulling the list", () => {
  /** A fast upward swipe at the list's top, then its momentum fading. */
  const FLICK = [-120, -120, -100, ...Array.from({ length: 35 }, (_, i) => -Math.round(30 - (29 * i) / 34))];

  async function pull(page: Page, screen: OpenScreen): Promise<void> {
    const box = await page.$eval(".channel-list", (list) => list.getBoundingClientRect().toJSON() as DOMRect);
    await wheelSwipe(screen.context, page, { x: box.left + box.width / 2, y: box.top + 20 }, FLICK);
    // The indicator closed again.
    await page.waitForFunction(() => document.querySelector(".ptr-icon") === null);
  }

  it("reloads the conversations, but not while the search box holds text", async () => {
    await withChats(ALICE, async (page, screen) => {
      await page.waitForSelector(".channel-list .channel-item");
      standins.control.clearLog();
      await pull(page, screen);
      await expect.poll(() => requests("getChannels")).toEqual([{ tenant_id: PERSONAL_TENANT_ID }]);

      await page.fill(".sidebar-search input", "bob");
      await pull(page, screen);
      // Give a reload that should not have been asked for the time to arrive.
      await otherDevice.request("ping");
      expect(requests("getChannels")).toHaveLength(1);
    });
  });
});

describe("first steps", () => {
  it("shows Carol's empty personal space the start block only once the server's list has arrived", async () => {
    standins.control.holdMethod("getChannels");
    await withChats(
      CAROL,
      async (page) => {
        await page.waitForFunction(() => document.querySelector(".chat-list") !== null);
        await expect.poll(() => standins.control.heldCalls().length).toBeGreaterThan(0);
        expect(await page.$(".first-steps-start")).toBeNull();
        standins.control.releaseHeld("getChannels");
        await page.waitForSelector(".first-steps-start");
        expect(await texts(page, ".first-steps-start .first-steps-row-title")).toEqual([
          "Invite friends",
          "Create team",
          "Browse Open Chat",
        ]);
      },
      false,
    );
  });
});
