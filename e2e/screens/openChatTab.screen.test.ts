// The open-chat tab in Chromium against the stand-ins' open-chat world, as
// Alice, who has not accepted the rules yet: the gates in order (the feature
// refused, the consent with its age check, creating a room without a
// verified phone), then browsing (one search 300 ms after the last key, a
// late answer to an earlier search never shown), and a DM request from Bob,
// met in a room, accepted in the DM segment. The cases run in file order:
// each builds on the world the one before left.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";

import { OPEN_CHAT_SEED, SEED, startStandins, type Standins } from "../../standin/index.ts";
import { accessTokenFor, connectAs } from "../../standin/testing/session.ts";
import type { TestSocket } from "../../standin/testing/socketClient.ts";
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

beforeEach(() => {
  standins.control.clearMethodRules();
  standins.control.clearLog();
});

/** `expectedErrors`: console lines the run is meant to cause. */
async function withTab(run: (page: Page) => Promise<void>, expectedErrors: RegExp[] = []): Promise<void> {
  const screen = await openScreen(browser(), "openChatTab", {
    shell: false,
    query: { ws: standins.urls.ws, token },
  });
  try {
    await screen.page.waitForSelector(".oc-tab");
    await run(screen.page);
    expect(screen.errors.filter((error) => !expectedErrors.some((expected) => expected.test(error)))).toEqual([]);
  } finally {
    await screen.close();
  }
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
  await page.evaluate(() => window.__openChatTab?.ping());
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
}

function screenLog(page: Page): Promise<string[]> {
  return page.evaluate(() => window.__screen.log);
}

/** The `query` of every browse the page asked for, in order; null for a browse without one. */
function browseQueries(): (string | null)[] {
  return standins.control
    .readLog()
    .filter((entry) => entry.kind === "rpc" && entry.name === "openChatBrowse")
    .map((entry) => {
      const params = (entry.detail?.params ?? {}) as { query?: string };
      return params.query ?? null;
    });
}

function browseOffsets(): (number | undefined)[] {
  return standins.control
    .readLog()
    .filter((entry) => entry.kind === "rpc" && entry.name === "openChatBrowse")
    .map((entry) => (entry.detail?.params as { offset?: number } | undefined)?.offset);
}

const SEARCH_BOX = ".oc-tab .sidebar-search input";
const BROWSE_NAMES = ".oc-list .oc-row[data-room-id] .oc-row-name";
const NOTICE = ".modal-overlay .confirm-modal-message";
const NOTICE_BUTTON = ".modal-overlay .prompt-modal-actions .primary";
const ALL_ROOMS = ["Harbour Lounge", "Night Owls", "찻집 Tea House", "Tiny Table", "Old Pier"];

describe("the gates", () => {
  it("shows the coming-soon placeholder while the server refuses the status", async () => {
    standins.control.setMethodRule("openChatStatus", {
      error: { code: 503, message: "not offered", reason: "open_chat_unavailable" },
    });
    await withTab(async (page) => {
      await waitForTexts(page, ".oc-placeholder > div", ["Open Chat is coming soon", "Please check back later."]);
      expect(await page.$(".oc-welcome")).toBeNull();
    });
  });

  it("asks for the status's age, starts only while ticked, and shows the lists once agreed", async () => {
    standins.control.setOpenChatStatus(SEED.users.alice, { min_age: 19 });
    await withTab(async (page) => {
      await waitForTexts(page, ".oc-age", ["I am 19 or older"]);
      expect(await page.isDisabled(".oc-start")).toBe(true);
      // Nothing of open chat loads before consent.
      expect(browseQueries()).toEqual([]);

      await page.check(".oc-age input");
      standins.control.setMethodRule("openChatAgree", {
        error: { code: 500, message: "try later" },
        times: 1,
      });
      await page.click(".oc-start");
      await waitForTexts(page, NOTICE, ["Please try again in a moment"]);
      await page.click(NOTICE_BUTTON);
      expect(await page.isDisabled(".oc-start")).toBe(false);

      await page.click(".oc-start");
      await page.waitForSelector(".oc-segment");
      expect(await texts(page, ".oc-segment [role=tab]")).toEqual(["Rooms", "DM"]);
      await page.waitForFunction((count) => document.querySelectorAll(".oc-list .oc-row").length === count, 5);
      expect(new Set(await texts(page, BROWSE_NAMES))).toEqual(new Set(ALL_ROOMS));
      expect(browseQueries()).toEqual([null]);
    });
  });

  it("shows the phone notice instead of the create dialog until the phone is verified", async () => {
    await withTab(async (page) => {
      await page.waitForSelector(".oc-segment");
      await page.evaluate(() => window.__openChatTab?.openModal("create"));
      await waitForTexts(page, NOTICE, [
        "You can join rooms and chat without verifying. Your number is never shown to others.",
      ]);
      expect(await page.$(".oc-create")).toBeNull();
      await page.click(NOTICE_BUTTON);
      expect(await screenLog(page)).toEqual(["modal:none", "phoneVerify"]);

      // Verified meanwhile (in the settings): the status is read again before the dialog shows.
      standins.control.setOpenChatStatus(SEED.users.alice, { phone_verified: true });
      await page.evaluate(() => window.__openChatTab?.openModal("create"));
      await page.waitForSelector(".oc-create");
      expect(await page.$(NOTICE)).toBeNull();
    });
  });
});

describe("browsing", () => {
  it("searches once, 300 ms after the last key, and browses at once when the field is cleared", async () => {
    await withTab(async (page) => {
      await page.waitForFunction(() => document.querySelectorAll(".oc-list .oc-row").length === 5);
      await page.clock.install();
      await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1_000);
      await page.click(SEARCH_BOX);
      await page.keyboard.type("ha");
      await page.clock.runFor(200);
      await page.keyboard.type("r");
      await page.clock.runFor(299);
      // Give a request that should not have been made the time to arrive (frames wait for the paused clock).
      await page.evaluate(() => window.__openChatTab?.ping());
      expect(browseQueries()).toEqual([null]);
      await page.clock.runFor(1);
      await waitForTexts(page, BROWSE_NAMES, ["Harbour Lounge"]);
      expect(browseQueries()).toEqual([null, "har"]);

      await page.fill(SEARCH_BOX, "");
      await page.waitForFunction(() => document.querySelectorAll(".oc-list .oc-row").length === 5);
      expect(browseQueries()).toEqual([null, "har", null]);
    });
  });

  it("never shows the answer to an earlier search that arrives after a later one's", async () => {
    await withTab(async (page) => {
      await page.waitForFunction(() => document.querySelectorAll(".oc-list .oc-row").length === 5);
      standins.control.holdMethod("openChatBrowse", 1);
      await page.fill(SEARCH_BOX, "harbour");
      await expect.poll(() => standins.control.heldCalls().length).toBe(1);
      await page.fill(SEARCH_BOX, "night");
      await waitForTexts(page, BROWSE_NAMES, ["Night Owls"]);

      expect(standins.control.releaseHeld("openChatBrowse")).toBe(1);
      await answersDrawn(page);
      expect(await texts(page, BROWSE_NAMES)).toEqual(["Night Owls"]);
      expect(await texts(page, ".oc-list-title")).toEqual(["Browse"]);
    });
  });

  it("says so when a search finds nothing", async () => {
    await withTab(async (page) => {
      await page.waitForSelector(".oc-list .oc-row");
      await page.fill(SEARCH_BOX, "no such room anywhere");
      await waitForTexts(page, ".oc-list-empty", ["No rooms found"]);
      expect(await page.$$(".oc-list .oc-row")).toHaveLength(0);
    });
  });
});

describe("a DM request from a room", () => {
  let bob: TestSocket;
  let aliceDevice: TestSocket;

  beforeAll(async () => {
    aliceDevice = await connectAs(standins, SEED.users.alice);
    bob = await connectAs(standins, SEED.users.bob);
  });

  afterAll(() => {
    aliceDevice.close();
    bob.close();
  });

  it("shows in the DM segment's count and list; accepting opens the new DM and tells Bob", async () => {
    const room = OPEN_CHAT_SEED.rooms.harbourLounge;
    await aliceDevice.request("openChatJoin", { room_id: room, nickname: "Wren" });
    const info = (await aliceDevice.request("openChatGetRoom", { room_id: room })) as { me?: { member_id?: string } };
    const wren = info.me?.member_id ?? "";
    expect(wren).not.toBe("");

    await withTab(async (page) => {
      // Joined: under "My rooms", and no longer among the rooms to browse.
      await waitForTexts(page, ".oc-list-title", ["My rooms", "Browse"]);
      await page.waitForFunction(() => document.querySelectorAll(".oc-list .oc-row").length === 5);
      expect(await texts(page, `.oc-row[data-room-id="${room}"] .oc-row-name`)).toEqual(["Harbour Lounge"]);

      await bob.request("openChatRequest", { room_id: room, member_id: wren });
      await waitForTexts(page, ".oc-segment [role=tab]", ["Rooms", "DM (1)"]);
      await page.click('.oc-segment [data-segment="dm"]');
      await waitForTexts(page, ".oc-request .oc-row-name", ["Skipper"]);
      expect(await texts(page, ".oc-request .oc-row-line")).toEqual(["Met in Harbour Lounge"]);

      await page.click(".oc-request .oc-small-button.primary");
      await page.waitForFunction(() => window.__screen.log.some((event) => event.startsWith("select:dm:")));
      const dmId = (await screenLog(page)).find((event) => event.startsWith("select:dm:"))?.slice("select:dm:".length);
      await waitForTexts(page, `.oc-row[data-dm-id="${dmId}"] .oc-row-name`, ["Skipper"]);
      expect(await page.$$(".oc-request")).toHaveLength(0);
      expect(await page.getAttribute(`.oc-row[data-dm-id="${dmId}"]`, "class")).toContain("selected");
      await waitForTexts(page, ".oc-segment [role=tab]", ["Rooms", "DM"]);
    });
    await bob.push("open_chat.request_accepted");
  });
});

describe("more rooms than a page", () => {
  let carol: TestSocket;

  beforeAll(async () => {
    carol = await connectAs(standins, SEED.users.carol);
    for (let number = 1; number <= 30; number++)
      await carol.request("openChatCreateRoom", {
        name: `Cove ${number}`,
        description: "",
        language: "en",
        nickname: "Host",
      });
  });

  afterAll(() => carol.close());

  it("appends the next page without the rooms already listed when a new room shifts the pages", async () => {
    await withTab(async (page) => {
      // The first browse goes out before the joined rooms are known, the second once they are.
      await expect.poll(browseOffsets).toEqual([0, 0]);
      await answersDrawn(page);
      // 30 results, Harbour Lounge (joined) among them and shown under "My rooms".
      expect(await page.$$(".oc-list .oc-row[data-room-id]")).toHaveLength(30);
      await page.waitForSelector(".oc-more");

      // Sorted before the first page's end, it pushes that page's last room onto the next page.
      await carol.request("openChatCreateRoom", {
        name: "Aaa cove",
        description: "",
        language: "en",
        nickname: "Host",
      });
      await page.click(".oc-more");
      await page.waitForSelector(".oc-more", { state: "detached" });
      const ids = await page.$$eval(".oc-list .oc-row[data-room-id]", (rows) =>
        rows.map((row) => row.getAttribute("data-room-id")),
      );
      expect(ids).toHaveLength(35);
      expect(new Set(ids).size).toBe(35);
      expect(browseOffsets()).toEqual([0, 0, 30]);
    });
  });
});
