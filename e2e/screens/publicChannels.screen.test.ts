// The "Team chats" tab in Chromium against the stand-ins: one search 300 ms
// after the last key, a full room's notice that outlives a tab change, a
// late search answer after a space switch that never shows, and joining a
// room, which opens it in the chats tab once the channel list holds it.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";

import { SEED, startStandins, type Standins } from "../../standin/index.ts";
import { accessTokenFor, connectAs } from "../../standin/testing/session.ts";
import { useChromium } from "./harness/chromium";
import { openScreen } from "./harness/screen";

const browser = useChromium();
let standins: Standins;
let token: string;
let harbor: string;

beforeAll(async () => {
  standins = await startStandins();
  token = await accessTokenFor(standins, SEED.users.alice);
  // A second team of Alice's with a room whose name the first team's search would also find.
  const otherDevice = await connectAs(standins, SEED.users.alice);
  harbor = String((await otherDevice.request("createTenant", { name: "Harbor", slug: "harbor" })).id);
  await otherDevice.request("switchTenant", { tenant_id: harbor });
  await otherDevice.request("createChannel", { type: "public", name: "Lunch harbor" });
  otherDevice.close();
});

afterAll(async () => {
  await standins.stop();
});

beforeEach(() => {
  standins.control.clearMethodRules();
  standins.control.clearLog();
});

/** `expectedErrors`: console lines the run is meant to cause (failures the tab logs). */
async function withTab(run: (page: Page) => Promise<void>, expectedErrors: RegExp[] = []): Promise<void> {
  const screen = await openScreen(browser(), "publicChannels", {
    shell: false,
    query: { ws: standins.urls.ws, token, team: SEED.tenant, teamName: "Northwind" },
  });
  try {
    await screen.page.waitForFunction((team) => window.__screen.log.includes(`channels:${team}`), SEED.tenant);
    await screen.page.waitForSelector(".public-channels-tab");
    await run(screen.page);
    expect(screen.errors.filter((error) => !expectedErrors.some((expected) => expected.test(error)))).toEqual([]);
  } finally {
    await screen.close();
  }
}

function searches(): unknown[] {
  return standins.control
    .readLog()
    .filter((entry) => entry.kind === "rpc" && entry.name === "searchPublicChannels")
    .map((entry) => entry.detail?.params);
}

function texts(page: Page, selector: string): Promise<string[]> {
  return page.$$eval(selector, (nodes) => nodes.map((node) => (node.textContent ?? "").replace(/\s+/g, " ").trim()));
}

async function waitForTexts(page: Page, selector: string, expected: string[]): Promise<void> {
  await page.waitForFunction(
    ([selector, wanted]) =>
      JSON.stringify(
        [...document.querySelectorAll(selector)].map((node) => (node.textContent ?? "").replace(/\s+/g, " ").trim()),
      ) === JSON.stringify(wanted),
    [selector, expected] as const,
  );
}

/** Every answer the server sent the page before now has been received and drawn. */
async function answersDrawn(page: Page): Promise<void> {
  await page.evaluate(() => window.__publicChannels?.ping());
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
}

const SEARCH_BOX = ".public-channels-tab .sidebar-search input";
const LUNCH_CLUB = `[data-channel-id="${SEED.channels.teamLunch}"]`;
const FULL_NOTICE = "This room is full Rooms in this team hold up to 50 people. Please contact your team admin.";

describe("Team chats", () => {
  it("searches once, 300 ms after the last key, and shows the room with its members and Join pill", async () => {
    await withTab(async (page) => {
      expect(await texts(page, ".public-channel-list .tab-placeholder")).toEqual([
        "No team chats yet. Create the first room.",
      ]);
      await page.clock.install();
      await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1_000);
      await page.click(SEARCH_BOX);
      await page.keyboard.type("lun");
      await page.clock.runFor(200);
      await page.keyboard.type("ch");
      await page.clock.runFor(299);
      // Give a request that should not have been made the time to arrive.
      await page.evaluate(() => window.__publicChannels?.ping());
      expect(searches()).toEqual([]);
      expect(await texts(page, ".loading-text")).toEqual(["Searching..."]);
      await page.clock.runFor(1);
      await waitForTexts(page, ".public-search-result .channel-name", ["Lunch club"]);
      expect(searches()).toEqual([{ query: "lunch", limit: 30 }]);
      expect(await texts(page, `${LUNCH_CLUB} .channel-time`)).toEqual(["2 members"]);
      expect(await texts(page, `${LUNCH_CLUB} .channel-preview`)).toEqual(["Where we eat today"]);
      expect(await texts(page, `${LUNCH_CLUB} .join-badge`)).toEqual(["Join"]);
      expect(await texts(page, ".loading-text")).toEqual([]);
    });
  });

  it("shows the notice of a full room, stays on the tab, and still shows it after a visit to another tab", async () => {
    await withTab(
      async (page) => {
        standins.control.setMethodRule("joinPublicChannel", {
          error: { code: 403, message: "full", reason: "channel_full", details: { cap: 50, scope: "workspace" } },
          times: 1,
        });
        await page.fill(SEARCH_BOX, "lunch");
        await page.click(LUNCH_CLUB);
        await waitForTexts(page, ".public-channels-tab .modal-hint-error", [FULL_NOTICE]);
        expect(await page.$(".channel-full-create")).toBeNull();
        await page.evaluate(() => window.__publicChannels?.showTab("chats"));
        await page.evaluate(() => window.__publicChannels?.showTab("public"));
        await waitForTexts(page, ".public-channels-tab .modal-hint-error", [FULL_NOTICE]);
        expect(
          await page.evaluate(() => window.__screen.log.filter((event) => !event.startsWith("channels:"))),
        ).toEqual([]);
      },
      [/^Failed to join channel: RpcError: RPC Error 403: full/],
    );
  });

  it("never shows a search answer that comes back after a switch to another team", async () => {
    await withTab(async (page) => {
      standins.control.holdMethod("searchPublicChannels", 1);
      await page.fill(SEARCH_BOX, "lunch");
      await expect.poll(() => standins.control.heldCalls().length).toBe(1);
      await page.evaluate((id) => window.__publicChannels?.switchSpace(id, "Harbor"), harbor);
      await page.waitForFunction((id) => window.__screen.log.includes(`channels:${id}`), harbor);
      expect(await page.inputValue(SEARCH_BOX)).toBe("");
      await page.fill(SEARCH_BOX, "nothing");
      await waitForTexts(page, ".public-channel-list .tab-placeholder", ["No results"]);
      // Run now, in Harbor, the late search would find "Lunch harbor".
      expect(standins.control.releaseHeld("searchPublicChannels")).toBe(1);
      await answersDrawn(page);
      expect(await texts(page, ".public-channel-list .tab-placeholder")).toEqual(["No results"]);
      expect(await page.$$(".public-search-result")).toHaveLength(0);
      const asked = searches() as { query: string }[];
      // The log notes a held call when it runs, so the two may be listed in either order.
      expect(asked.map((params) => params.query).sort()).toEqual(["lunch", "nothing"]);
    });
  });

  it("joins a room and opens it in the chats tab once the reloaded list holds it", async () => {
    await withTab(async (page) => {
      await page.fill(SEARCH_BOX, "lunch");
      await page.click(LUNCH_CLUB);
      await page.waitForFunction(() => window.__screen.log.includes("tab:chats"));
      const log = await page.evaluate(() => window.__screen.log);
      // The list was reloaded before the room was opened.
      expect(log.slice(-3)).toEqual([`channels:${SEED.tenant}`, `select:${SEED.channels.teamLunch}`, "tab:chats"]);
      await page.evaluate(() => window.__publicChannels?.showTab("public"));
      await waitForTexts(page, `.public-channel-list ${LUNCH_CLUB} .channel-name`, ["Lunch club"]);
    });
  });
});
