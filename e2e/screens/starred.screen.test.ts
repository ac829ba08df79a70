// The starred pane in Chromium against the stand-ins: Alice's stars and
// tags over the real socket, the search's wait under the page's clock, the
// workspace switch, the tag filter and editor, removing the last entry, and
// a star from another device arriving as "starred.updated".
import type { Page } from "playwright-core";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";

import { SEED, startStandins, type Standins } from "../../standin/index.ts";
import { accessTokenFor, connectAs } from "../../standin/testing/session.ts";
import type { TestSocket } from "../../standin/testing/socketClient.ts";
import { useChromium } from "./harness/chromium";
import { openScreen, type OpenScreen } from "./harness/screen";

const browser = useChromium();
let standins: Standins;
let token: string;
let otherDevice: TestSocket;
const ids: Record<string, string> = {};

async function starNew(channelId: string, content: string, tags: string[] = []): Promise<string> {
  const sent = await otherDevice.request("sendMessage", { channel_id: channelId, type: "text", content });
  const id = String(sent.id);
  await otherDevice.request("starMessage", { message_id: id });
  if (tags.length > 0) await otherDevice.request("setStarTags", { message_id: id, tags });
  return id;
}

beforeAll(async () => {
  standins = await startStandins();
  token = await accessTokenFor(standins, SEED.users.alice);
  otherDevice = await connectAs(standins, SEED.users.alice);
  ids.release = await starNew(SEED.channels.aliceBob, "The release plan", ["work", "urgent"]);
  ids.planB = await starNew(SEED.channels.aliceSelf, "Plan B", ["work"]);
  ids.lunch = await starNew(SEED.channels.aliceSelf, "Lunch at noon");
  ids.team = await starNew(SEED.channels.teamGeneral, "Team plan for Monday");
});

afterAll(async () => {
  otherDevice.close();
  await standins.stop();
});

beforeEach(() => {
  standins.control.clearLog();
});

async function withPane(run: (page: Page, screen: OpenScreen) => Promise<void>): Promise<void> {
  const screen = await openScreen(browser(), "starred", {
    shell: false,
    query: { ws: standins.urls.ws, token, team: SEED.tenant },
  });
  try {
    await screen.page.waitForFunction(() => window.__screen.log.includes("channels"));
    await screen.page.waitForSelector(".starred-item");
    await run(screen.page, screen);
    expect(screen.errors).toEqual([]);
  } finally {
    await screen.close();
  }
}

interface Entry {
  room: string;
  sender: string;
  content: string;
  tags: string[];
}

function entries(page: Page): Promise<Entry[]> {
  return page.$$eval(".starred-item", (items) =>
    items.map((item) => ({
      room: item.querySelector(".starred-item-room")?.textContent ?? "",
      sender: item.querySelector(".starred-item-sender")?.textContent ?? "",
      content: item.querySelector(".starred-item-content")?.textContent ?? "",
      tags: [...item.querySelectorAll(".starred-item-tag")].map((tag) => tag.textContent ?? ""),
    })),
  );
}

/** Waits until the list shows exactly these texts, in this order. */
async function waitForContents(page: Page, expected: string[]): Promise<void> {
  await page.waitForFunction(
    (wanted) =>
      JSON.stringify([...document.querySelectorAll(".starred-item-content")].map((element) => element.textContent)) ===
      JSON.stringify(wanted),
    expected,
  );
}

/** The params of the list requests the stand-in answered since the log was cleared. */
function listRequests(): Record<string, unknown>[] {
  return standins.control
    .readLog()
    .filter((entry) => entry.kind === "rpc" && entry.name === "getStarredMessages")
    .map((entry) => entry.detail?.params as Record<string, unknown>);
}

describe("starred pane", () => {
  it("lists the workspace's stars with their rooms, and opens one where it was sent", async () => {
    await withPane(async (page) => {
      expect(await entries(page)).toEqual([
        { room: "Saved Messages", sender: "Alice", content: "Lunch at noon", tags: [] },
        { room: "Saved Messages", sender: "Alice", content: "Plan B", tags: ["#work"] },
        { room: "Bob", sender: "Alice", content: "The release plan", tags: ["#work", "#urgent"] },
      ]);
      expect(await page.textContent(".starred-count")).toBe("3");
      expect(listRequests()[0]).toMatchObject({ q: "", tag_ids: [], offset: 0, limit: 30 });
      await page.click(`.starred-item[data-message-id="${ids.release}"] .starred-item-main`);
      expect(await page.evaluate(() => window.__screen.log)).toContain(`open:${SEED.channels.aliceBob}:${ids.release}`);
    });
  });

  it("searches 300 ms after the last key, and at once after a workspace change", async () => {
    await withPane(async (page) => {
      await page.clock.install();
      await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1_000);
      standins.control.clearLog();

      await page.click(".starred-search");
      await page.keyboard.type("pla");
      await page.clock.runFor(200);
      await page.keyboard.type("n");
      await page.clock.runFor(299);
      // Give a request that should not have been made the time to arrive.
      await otherDevice.request("ping");
      expect(listRequests()).toEqual([]);
      await page.clock.runFor(1);
      await waitForContents(page, ["Plan B", "The release plan"]);
      expect(listRequests().map((params) => params.q)).toEqual(["plan"]);

      await page.evaluate((team) => window.__starred?.setTenant(team), SEED.tenant);
      await waitForContents(page, ["Team plan for Monday"]);
      expect(listRequests().at(-1)).toMatchObject({ q: "plan", tenant_id: SEED.tenant });
      expect(await entries(page)).toEqual([
        { room: "General", sender: "Alice", content: "Team plan for Monday", tags: [] },
      ]);
    });
  });

  it("filters by two tags, resets the filter, and edits an entry's tags with a suggestion", async () => {
    await withPane(async (page) => {
      const tagButtons = () =>
        page.$$eval(".starred-tag", (buttons) =>
          buttons.map((button) => `${button.textContent ?? ""}${button.classList.contains("active") ? " *" : ""}`),
        );
      expect(await tagButtons()).toEqual(["#work2", "#urgent1"]);
      await page.click(".starred-tag:has-text('#work')");
      await page.click(".starred-tag:has-text('#urgent')");
      await waitForContents(page, ["The release plan"]);
      expect(await tagButtons()).toEqual(["#work2 *", "#urgent1 *"]);
      const tagIds = listRequests().at(-1)?.tag_ids as string[];
      expect(tagIds).toHaveLength(2);

      await page.click(".starred-tag-clear");
      await waitForContents(page, ["Lunch at noon", "Plan B", "The release plan"]);
      expect(listRequests().at(-1)?.tag_ids).toEqual([]);
      expect(await page.$(".starred-tag-clear")).toBeNull();

      const lunch = `.starred-item[data-message-id="${ids.lunch}"]`;
      await page.click(`${lunch} .starred-edit-tags`);
      await page.waitForSelector(`${lunch} .starred-tag-editor`);
      expect(await page.evaluate(() => document.activeElement?.className)).toBe("starred-tag-input");
      await page.keyboard.type(" , , ");
      await page.click(`${lunch} .starred-tag-suggest:has-text('#urgent')`);
      expect(await page.inputValue(`${lunch} .starred-tag-input`)).toBe("urgent");
      await page.click(`${lunch} .starred-tag-suggest:has-text('#urgent')`);
      await page.keyboard.type(", lunch");
      await page.keyboard.press("Enter");
      await page.waitForSelector(`${lunch} .starred-tag-editor`, { state: "detached" });
      await page.waitForFunction(() => document.querySelectorAll(".starred-tag").length === 3);
      expect((await entries(page))[0]?.tags).toEqual(["#urgent", "#lunch"]);
      expect(await tagButtons()).toEqual(["#work2", "#urgent2", "#lunch1"]);
    });
    await otherDevice.request("setStarTags", { message_id: ids.lunch, tags: [] });
  });

  it("removing the last entry of a search shows the empty text and hides the count", async () => {
    await withPane(async (page) => {
      await page.fill(".starred-search", "lunch");
      await waitForContents(page, ["Lunch at noon"]);
      expect(await page.textContent(".starred-count")).toBe("1");
      await page.click(".starred-remove");
      await page.waitForSelector(".starred-empty");
      expect(await page.textContent(".starred-empty")).toBe("No matches");
      expect(await page.$(".starred-count")).toBeNull();
      expect(await page.$(".starred-item")).toBeNull();
    });
    await otherDevice.request("starMessage", { message_id: ids.lunch });
  });

  it("reloads when a star from another device arrives", async () => {
    await withPane(async (page) => {
      await waitForContents(page, ["Lunch at noon", "Plan B", "The release plan"]);
      const id = await starNew(SEED.channels.aliceBob, "Starred on the phone");
      await waitForContents(page, ["Starred on the phone", "Lunch at noon", "Plan B", "The release plan"]);
      expect(await page.textContent(".starred-count")).toBe("4");
      await otherDevice.request("unstarMessage", { message_id: id });
    });
  });
});
