// The open-chat dialogs in Chromium against the stand-ins' open-chat world:
// joining under a nickname another member already uses, and the member
// sheet's main button following the relation with that member (a request
// sent, one received and accepted, the DM it opened), with the removal
// offered to the room's owner only.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { OPEN_CHAT_SEED, SEED, startStandins, type Standins } from "../../standin/index.ts";
import { accessTokenFor, connectAs } from "../../standin/testing/session.ts";
import { useChromium } from "./harness/chromium";
import { openScreen, type OpenScreen } from "./harness/screen";

const browser = useChromium();
let standins: Standins;
const { rooms, members } = OPEN_CHAT_SEED;
const { alice, bob, carol } = SEED.users;
/** Alice's member id in the Harbour Lounge, where she joins as "Mina" before the sheet tests. */
let minaId: string;

beforeAll(async () => {
  standins = await startStandins();
  standins.control.setOpenChatStatus(alice, { agreed: true });
  const aliceSocket = await connectAs(standins, alice);
  await aliceSocket.request("openChatJoin", { room_id: rooms.harbourLounge, nickname: "Mina" });
  const info = (await aliceSocket.request("openChatGetRoom", { room_id: rooms.harbourLounge })) as {
    me: { member_id: string } | null;
  };
  aliceSocket.close();
  if (info.me === null) throw new Error("Alice did not join the Harbour Lounge");
  minaId = info.me.member_id;
});

afterAll(async () => {
  await standins.stop();
});

async function open(user: string, query: Record<string, string>): Promise<OpenScreen> {
  const token = await accessTokenFor(standins, user);
  return openScreen(browser(), "openChatDialogs", { shell: false, query: { ws: standins.urls.ws, token, ...query } });
}

function log(page: Page): Promise<string[]> {
  return page.evaluate(() => window.__screen.log);
}

async function waitForLog(page: Page, entry: string): Promise<void> {
  await page.waitForFunction((wanted) => window.__screen.log.includes(wanted), entry);
}

describe("joining a room", () => {
  it("shows a nickname already taken under the field until it is edited, then joins under another", async () => {
    const screen = await open(alice, { mode: "join", room: rooms.teaHouse });
    try {
      const { page } = screen;
      const nickname = page.locator(".oc-join input[type=text]");
      await nickname.fill("Teapot");
      await page.getByRole("button", { name: "Enter", exact: true }).click();
      await expect
        .poll(() => page.locator(".oc-error").textContent())
        .toBe("ⓘ That nickname is already taken in this room");
      expect(await nickname.inputValue()).toBe("Teapot");

      await nickname.fill("Teapot2");
      expect(await page.locator(".oc-error").count()).toBe(0);
      await nickname.fill("  Mina ");
      await nickname.press("Enter");
      await waitForLog(page, "joined");

      const socket = await connectAs(standins, alice);
      const info = (await socket.request("openChatGetRoom", { room_id: rooms.teaHouse })) as {
        me: { nickname: string } | null;
      };
      socket.close();
      expect(info.me?.nickname).toBe("Mina");
      expect(screen.errors).toEqual([]);
    } finally {
      await screen.close();
    }
  });
});

describe("the member sheet", () => {
  async function showSheet(page: Page, member_id: string, nickname: string): Promise<void> {
    await page.waitForFunction(() => window.__openChatDialogs !== undefined);
    await page.evaluate((person) => window.__openChatDialogs?.showSheet(person), { member_id, nickname });
    await page.waitForSelector(".oc-person .oc-person-main");
  }

  function mainButton(page: Page) {
    return page.locator(".oc-person .oc-person-main");
  }

  function sheetEntries(page: Page): Promise<string[]> {
    return page.$$eval(".oc-person .oc-menu-list button", (nodes) => nodes.map((node) => node.textContent ?? ""));
  }

  it("follows the relation: a request sent, one received and accepted, then the DM", async () => {
    const screen = await open(alice, { mode: "member", room: rooms.harbourLounge });
    try {
      const { page } = screen;
      await showSheet(page, members.harbourSkipper, "Skipper");
      await expect.poll(() => mainButton(page).isEnabled()).toBe(true);
      expect(await mainButton(page).textContent()).toBe("Request DM");
      expect(await sheetEntries(page)).toEqual(["Block", "Report"]);
      await mainButton(page).click();
      await waitForLog(page, "notice:DM request sent");

      await showSheet(page, members.harbourSkipper, "Skipper");
      await expect.poll(() => mainButton(page).textContent()).toBe("Requested");
      expect(await mainButton(page).isDisabled()).toBe(true);
      await page.locator(".oc-person .modal-close").click();

      const carolSocket = await connectAs(standins, carol);
      await carolSocket.request("openChatRequest", { room_id: rooms.harbourLounge, member_id: minaId });
      carolSocket.close();
      await showSheet(page, members.harbourGull, "Gull");
      await expect.poll(() => mainButton(page).textContent()).toBe("Accept request");
      await mainButton(page).click();
      await page.waitForFunction(() => window.__screen.log.some((entry) => entry.startsWith("dm:")));
      const dm = (await log(page)).find((entry) => entry.startsWith("dm:"));

      await showSheet(page, members.harbourGull, "Gull");
      await expect.poll(() => mainButton(page).textContent()).toBe("Open DM");
      await mainButton(page).click();
      await expect.poll(async () => (await log(page)).filter((entry) => entry === dm).length).toBe(2);
      expect(screen.errors).toEqual([]);
    } finally {
      await screen.close();
    }
  });

  it("offers the room's owner the removal of a member", async () => {
    const screen = await open(bob, { mode: "member", room: rooms.harbourLounge });
    try {
      const { page } = screen;
      await showSheet(page, minaId, "Mina");
      expect(await sheetEntries(page)).toEqual(["Block", "Report", "Remove from room"]);
      expect(screen.errors).toEqual([]);
    } finally {
      await screen.close();
    }
  });
});
