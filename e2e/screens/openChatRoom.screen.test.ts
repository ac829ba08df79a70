// An open-chat room in Chromium against the stand-ins, two members on two
// pages where it matters: the owner hides a member's message and removes
// the member, who sees the notice and leaves the room's screen; scrolling
// to the top loads the older page without moving what is on screen; and a
// DM shows the peer's typing line until their message arrives.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { OPEN_CHAT_SEED, SEED, startStandins, type Standins } from "../../standin/index.ts";
import type { TestSocket } from "../../standin/testing/socketClient.ts";
import { accessTokenFor, connectAs } from "../../standin/testing/session.ts";
import { useChromium } from "./harness/chromium";
import { openScreen, type OpenScreen } from "./harness/screen";

const browser = useChromium();
const HARBOUR = OPEN_CHAT_SEED.rooms.harbourLounge;

let standins: Standins;
const tokens: Record<string, string> = {};
const sockets: TestSocket[] = [];
/** Alice's member id in the Harbour Lounge, where she is "Wren". */
let aliceInHarbour = "";

beforeAll(async () => {
  standins = await startStandins();
  for (const [name, id] of Object.entries(SEED.users)) {
    if (name === "alice" || name === "bob" || name === "carol") tokens[id] = await accessTokenFor(standins, id);
  }
  aliceInHarbour = await joinHarbour(SEED.users.alice, "Wren");
});

afterAll(async () => {
  for (const socket of sockets) socket.close();
  await standins.stop();
});

async function socketOf(userId: string): Promise<TestSocket> {
  const socket = await connectAs(standins, userId);
  sockets.push(socket);
  return socket;
}

/** A user who accepted the rules and joined the Harbour Lounge; answers their member id there. */
async function joinHarbour(userId: string, nickname: string): Promise<string> {
  standins.control.setOpenChatStatus(userId, { agreed: true });
  const socket = await socketOf(userId);
  await socket.request("openChatJoin", { room_id: HARBOUR, nickname });
  const info = await socket.request("openChatGetRoom", { room_id: HARBOUR });
  return String((info.me as { member_id: string }).member_id);
}

async function openPane(userId: string, kind: "room" | "dm", id: string): Promise<OpenScreen> {
  return openScreen(browser(), "openChatRoom", {
    shell: false,
    viewport: { width: 800, height: 700 },
    query: { ws: standins.urls.ws, storage: standins.urls.storage, token: tokens[userId], kind, id },
  });
}

/** The row of the message whose text is exactly `text`. */
function row(page: Page, text: string) {
  const exact = new RegExp(`^${text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}$`);
  return page.locator(".oc-msg").filter({ has: page.locator(".oc-text", { hasText: exact }) });
}

async function waitForText(page: Page, selector: string, text: string): Promise<void> {
  await page.waitForFunction(
    ([selector, text]) => [...document.querySelectorAll(selector)].some((node) => node.textContent?.includes(text)),
    [selector, text] as const,
  );
}

async function send(page: Page, text: string): Promise<void> {
  await page.fill(".oc-input", text);
  await page.press(".oc-input", "Enter");
  await row(page, text).waitFor();
}

function sentTyping(): unknown[] {
  return standins.control
    .readLog()
    .filter((entry) => entry.kind === "rpc" && entry.name === "openChatTyping")
    .map((entry) => entry.detail?.params);
}

describe("open-chat room", () => {
  it("keeps the visible messages in place when the older page loads at the top", async () => {
    // The owner, who has seen the room from its start (a new member sees only the 50 before joining).
    const screen = await openPane(SEED.users.bob, "room", HARBOUR);
    const { page } = screen;
    try {
      // The newest 50 of 60: the oldest on screen is number 11.
      await row(page, "Lounge message 60").waitFor();
      expect(await row(page, "Lounge message 10").count()).toBe(0);
      // At the end at first.
      expect(
        await page.$eval(".oc-messages", (list) => list.scrollHeight - list.scrollTop - list.clientHeight),
      ).toBeLessThan(2);
      // To the top, as a user scrolling up; where a row then is is read in the same
      // turn, before the older page can arrive.
      const before = await page.evaluate((text) => {
        const list = document.querySelector(".oc-messages");
        if (list === null) return NaN;
        list.scrollTop = 0;
        return topOfText(text);
        function topOfText(wanted: string): number {
          const bubble = [...document.querySelectorAll(".oc-text")].find((node) => node.textContent === wanted);
          return bubble?.getBoundingClientRect().top ?? NaN;
        }
      }, "Lounge message 12");
      expect(before).not.toBeNaN();
      expect(await page.$(".oc-history-start")).toBeNull();
      await row(page, "Lounge message 1").waitFor();
      await page.waitForSelector(".oc-history-start");
      const after = await row(page, "Lounge message 12")
        .locator(".oc-text")
        .evaluate((text) => text.getBoundingClientRect().top);
      expect(Math.abs(after - before)).toBeLessThan(2);
      expect(await page.$eval(".oc-messages", (list) => list.scrollTop)).toBeGreaterThan(0);
      expect(screen.errors).toEqual([]);
    } finally {
      await screen.close();
    }
  });

  it("the owner hides a member's message and removes the member, who is told and leaves the room", async () => {
    const owner = await openPane(SEED.users.bob, "room", HARBOUR);
    const member = await openPane(SEED.users.carol, "room", HARBOUR);
    try {
      await send(member.page, "Ahoy from Gull");
      await send(member.page, "Second from Gull");
      await row(owner.page, "Second from Gull").waitFor();

      await row(owner.page, "Ahoy from Gull").locator(".oc-bubble").click({ button: "right" });
      await owner.page.click('.oc-context-menu .oc-menu-entry:text-is("Hide")');
      await waitForText(member.page, ".oc-notice-row", "Hidden by the room owner");
      await waitForText(owner.page, ".oc-notice-row .oc-link", "Show again");
      expect(await member.page.$(".oc-notice-row .oc-link")).toBeNull();

      // The hidden message split the group: the second one now carries the name.
      await row(owner.page, "Second from Gull").locator(".oc-msg-name").click();
      await owner.page.click('.oc-menu-item.danger:text-is("Remove from room")');
      await owner.page.click('.prompt-modal-actions button.danger:text-is("Remove from room")');

      await waitForText(member.page, ".confirm-modal-message", "You were removed from this room");
      await member.page.click(".prompt-modal-actions button");
      await member.page.waitForFunction(() => window.__screen.log.includes("select:none"));
      expect(member.errors).toEqual([]);
      expect(owner.errors).toEqual([]);
    } finally {
      await owner.close();
      await member.close();
    }
  });

  it("a DM shows the peer's typing line until their message arrives, and sends the user's own typing", async () => {
    const bob = await socketOf(SEED.users.bob);
    const alice = await socketOf(SEED.users.alice);
    await bob.request("openChatRequest", { room_id: HARBOUR, member_id: aliceInHarbour });
    const inbox = await alice.request("openChatInbox");
    const [request] = inbox.requests as { id: string }[];
    const answer = await alice.request("openChatRespondRequest", { request_id: request.id, accept: true });
    const dmId = String((answer.dm as { id: string }).id);

    const screen = await openPane(SEED.users.alice, "dm", dmId);
    const { page } = screen;
    try {
      await page.waitForSelector(".oc-input");
      expect(await page.$(".oc-typing")).toBeNull();
      await bob.request("openChatTyping", { room_id: dmId, typing: true });
      await waitForText(page, ".oc-typing", "Typing…");
      await bob.request("openChatSend", {
        room_id: dmId,
        client_msg_id: crypto.randomUUID(),
        type: "text",
        content: "Hello Wren",
      });
      await row(page, "Hello Wren").waitFor();
      await page.waitForSelector(".oc-typing", { state: "detached" });

      standins.control.clearLog();
      await page.fill(".oc-input", "hi");
      await expect.poll(() => sentTyping()).toEqual([{ room_id: dmId, typing: true }]);
      await page.fill(".oc-input", "");
      await expect
        .poll(() => sentTyping())
        .toEqual([
          { room_id: dmId, typing: true },
          { room_id: dmId, typing: false },
        ]);
      expect(screen.errors).toEqual([]);
    } finally {
      await screen.close();
    }
  });
});
