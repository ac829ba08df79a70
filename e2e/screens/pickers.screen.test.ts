// The people dialogs in Chromium against the stand-ins, as Alice: the modes
// and the back button, a group made without a name, a full room refusing a
// group or new members, the alert for another refusal to add, and the
// candidates of a space the user left answering after the switch.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";

import { SEED, startStandins, type Standins } from "../../standin/index.ts";
import { accessTokenFor } from "../../standin/testing/session.ts";
import { useChromium } from "./harness/chromium";
import { openScreen, type OpenScreen } from "./harness/screen";

const browser = useChromium();
let standins: Standins;
let token: string;
const { alice, bob, dave, erin } = SEED.users;
const ROOM_FULL = { code: 403, message: "full", reason: "channel_full", details: { cap: 3, scope: "personal" } };

beforeAll(async () => {
  standins = await startStandins();
  token = await accessTokenFor(standins, alice);
});

afterAll(async () => {
  await standins.stop();
});

beforeEach(() => {
  standins.control.clearMethodRules();
  standins.control.clearLog();
});

/** Opens the screen; `expectedErrors` are the console lines the case itself causes. */
async function withDialog(
  query: Record<string, string>,
  run: (page: Page, screen: OpenScreen) => Promise<void>,
  expectedErrors: string[] = [],
): Promise<void> {
  const screen = await openScreen(browser(), "pickers", {
    shell: false,
    query: { ws: standins.urls.ws, token, team: SEED.tenant, ...query },
  });
  try {
    await screen.page.waitForFunction(() => window.__screen.log.includes("ready"));
    await run(screen.page, screen);
    const expected = (line: string) => expectedErrors.some((start) => line.startsWith(start));
    expect(screen.errors.filter((line) => !expected(line))).toEqual([]);
    for (const start of expectedErrors) expect(screen.errors.some((line) => line.startsWith(start))).toBe(true);
  } finally {
    await screen.close();
  }
}

function texts(page: Page, selector: string): Promise<string[]> {
  return page.$$eval(selector, (nodes) => nodes.map((node) => (node.textContent ?? "").trim()));
}

async function waitForNames(page: Page, names: string[]): Promise<void> {
  await page.waitForFunction(
    (wanted) =>
      JSON.stringify([...document.querySelectorAll(".modal-user-name")].map((node) => node.textContent)) ===
      JSON.stringify(wanted),
    names,
  );
}

const log = (page: Page) => page.evaluate(() => window.__screen.log.filter((entry) => entry !== "ready"));
const row = (id: string) => `.modal-user-item[data-user-id="${id}"]`;

/** The params of the calls of `method` the stand-in answered since the log was cleared. */
function answered(method: string): Record<string, unknown>[] {
  return standins.control
    .readLog()
    .filter((entry) => entry.kind === "rpc" && entry.name === method)
    .map((entry) => entry.detail?.params as Record<string, unknown>);
}

async function chooseMode(page: Page, title: string): Promise<void> {
  await page.click(`.modal-option:has-text("${title}")`);
}

describe("new conversation", () => {
  it("goes through the modes, clears the group on the way back, and makes an untitled group", async () => {
    await withDialog({ dialog: "create" }, async (page) => {
      expect(await texts(page, ".modal-option-title")).toEqual(["1:1 chat", "Group chat", "Video meeting"]);
      await chooseMode(page, "1:1 chat");
      await waitForNames(page, ["Bob", "Dave", "Erin"]);
      expect(await texts(page, ".modal-user-status")).toEqual(["On holiday until Monday"]);
      await page.fill(".modal-search", "erin@example");
      await waitForNames(page, ["Erin"]);
      await page.click(".modal-back");

      await chooseMode(page, "Group chat");
      expect(await page.textContent(".modal-header h3")).toBe("Group chat");
      await waitForNames(page, ["Bob", "Dave", "Erin"]);
      await page.fill(".modal-group-name", "Trip");
      await page.click(row(dave));
      await page.click(row(bob));
      expect(await texts(page, ".modal-member-chip")).toEqual(["Dave ✕", "Bob ✕"]);
      await page.click(".modal-back");
      await chooseMode(page, "Group chat");
      await waitForNames(page, ["Bob", "Dave", "Erin"]);
      expect(await page.inputValue(".modal-group-name")).toBe("");
      expect(await page.$$(".modal-member-chip")).toHaveLength(0);

      await page.click(row(erin));
      await page.click(row(dave));
      expect(await page.getAttribute(".modal-group-name", "placeholder")).toBe("Erin, Dave");
      await page.click(".modal-create-btn");
      await expect.poll(() => log(page)).toHaveLength(1);
      expect((await log(page))[0]).toMatch(/^created:/);
      expect(answered("createChannel")).toEqual([{ type: "group", name: "", member_ids: [erin, dave], tenant_id: "" }]);
    });
  });

  it("opened in one mode has no way back, and a full room's notice leads to the team settings", async () => {
    standins.control.setMethodRule("createChannel", { error: ROOM_FULL, times: 1 });
    await withDialog(
      { dialog: "create", mode: "group" },
      async (page) => {
        expect(await page.$(".modal-back")).toBeNull();
        await page.click(row(bob));
        await page.click(".modal-create-btn");
        await page.waitForSelector(".modal-hint-error");
        expect(await page.textContent(".modal-hint-error")).toBe(
          "This room is full This room holds up to 3 people. For bigger rooms, create a team. Create team",
        );
        expect(await page.isEnabled(".modal-create-btn")).toBe(true);
        await page.click(".channel-full-create");
        expect(await log(page)).toEqual(["close", "createWorkspace"]);
      },
      ["Failed to create group:"],
    );
  });
});

describe("adding members", () => {
  let roomId: string;

  beforeAll(() => {
    const answer = standins.control.rpcAs(alice, "createChannel", {
      type: "group",
      name: "Hikers",
      member_ids: [bob],
      tenant_id: "",
    });
    if (!("result" in answer)) throw new Error("the room was not made");
    roomId = String(answer.result.id);
  });

  it("shows the alert for a refusal, keeps the picks, and closes once the people are added", async () => {
    standins.control.setMethodRule("addMember", { error: { code: 500, message: "down" }, times: 1 });
    await withDialog(
      { dialog: "invite", channel: roomId },
      async (page) => {
        // Bob is in the room already.
        await waitForNames(page, ["Dave", "Erin"]);
        await page.click(row(dave));
        const alerts: string[] = [];
        page.once("dialog", (alert) => {
          alerts.push(alert.message());
          void alert.accept();
        });
        await page.click(".modal-create-btn");
        await expect.poll(() => alerts).toEqual(["Failed to add members."]);
        expect(await texts(page, ".modal-member-chip")).toEqual(["Dave ✕"]);
        await page.waitForSelector(".modal-create-btn:not([disabled])");
        await page.click(".modal-create-btn");
        await expect.poll(() => log(page)).toEqual(["close"]);
        expect(answered("addMember").at(-1)).toEqual({ channel_id: roomId, user_ids: [dave] });
      },
      ["Failed to add members:"],
    );
  });

  it("shows the full room's notice with its team link", async () => {
    standins.control.setMethodRule("addMember", { error: ROOM_FULL, times: 1 });
    await withDialog(
      { dialog: "invite", channel: roomId },
      async (page) => {
        await page.click(row(erin));
        await page.click(".modal-create-btn");
        await page.waitForSelector(".modal-hint-error");
        expect(await page.textContent(".modal-hint-error")).toContain("This room holds up to 3 people.");
        await page.click(".channel-full-create");
        expect(await log(page)).toEqual(["close", "createWorkspace"]);
      },
      ["Failed to add members:"],
    );
  });
});

describe("a space switch", () => {
  it("never shows the friends of the space left when their answer arrives after the teammates'", async () => {
    standins.control.setMethodRule("getFriends", { delayMs: 600, times: 1 });
    await withDialog({ dialog: "create", mode: "dm" }, async (page) => {
      await page.evaluate((team) => window.__pickers?.switchSpace(team), SEED.tenant);
      await waitForNames(page, ["Bob", "Carol"]);
      // The late answer has been sent; once a later call on the same socket is back, it has arrived too.
      await expect.poll(() => answered("getFriends").length).toBe(1);
      await page.evaluate(() => window.__pickers?.ping());
      await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => done(null))));
      expect(await texts(page, ".modal-user-name")).toEqual(["Bob", "Carol"]);
      expect(await page.$(".modal-empty")).toBeNull();
    });
  });
});
