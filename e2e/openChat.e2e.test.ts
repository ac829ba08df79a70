// Open chat in the real program, against the stand-ins' open-chat world:
// Alice starts at the consent screen, browses to the seeded Harbour Lounge
// and joins it under a nickname of her own; Bob, its owner ("Skipper"),
// speaks from a socket of his own. What goes to the server is read back
// from the world, what the user sees from the page.
import { mkdirSync } from "node:fs";
import { join } from "node:path";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { OPEN_CHAT_SEED, SEED, STICKER_SEED, type Standins } from "../standin/index.ts";
import { openChatOf, type RoomRow } from "../standin/world/openChat.ts";
import { seededStickerId, stickerImagePath } from "../standin/world/stickers.ts";
import { waitInPage } from "./harness/appShell.js";
import { makeJpeg } from "./harness/mediaFixtures.js";
import {
  clickText,
  confirmModal,
  fillField,
  focusElsewhere,
  focusProgram,
  keepShot,
  messageMenuEntry,
  openOpenChatTab,
  pickPhotosInRoom,
  pressEscape,
  scrollUpUntil,
  sendInRoom,
  shownMessages,
  shownRows,
  waitForMessages,
  waitForText,
  type ShownOcMessage,
} from "./harness/openChat.js";
import { startForeignHost, type ForeignHost } from "./harness/openChatForeignHost.js";
import { OpenChatPeer } from "./harness/openChatPeer.js";
import { closeSignedIn, startSignedIn } from "./harness/signedIn.js";
import { useTestSession } from "./harness/vitest.js";
import { waitFor } from "./harness/wait.js";
import type { WebDriverSession } from "./harness/webdriver.js";

const session = useTestSession();
const { alice, bob } = SEED.users;
const ROOM = OPEN_CHAT_SEED.rooms.harbourLounge;
const SKIPPER = OPEN_CHAT_SEED.members.harbourSkipper;
const NICKNAME = "Tidewatcher";

let standins: Standins;
let driven: WebDriverSession;
let bobsSocket: OpenChatPeer;
let foreign: ForeignHost;
const shots: string[] = [];

beforeAll(async () => {
  foreign = await startForeignHost();
  ({ standins, driven } = await startSignedIn(session(), alice));
  bobsSocket = await OpenChatPeer.connect(standins, bob);
}, 120_000);

afterAll(async () => {
  bobsSocket?.close();
  await closeSignedIn(session(), { standins, driven });
  await foreign?.stop();
  if (shots.length > 0) console.log(`screens kept:\n${shots.join("\n")}`);
});

async function keep(name: string): Promise<void> {
  const file = await keepShot(session(), name);
  if (file !== null) shots.push(file);
}

function world() {
  return openChatOf(standins.world);
}

function harbour(): RoomRow {
  const room = world().spaces.get(ROOM);
  if (room?.kind !== "room") throw new Error("the seeded room is missing");
  return room;
}

function alicesMember() {
  const member = [...harbour().members.values()].find((row) => row.account_id === alice && row.active);
  if (member === undefined) throw new Error("Alice is not in the room");
  return member;
}

function shownText(row: ShownOcMessage): string {
  return row.notice ?? row.text;
}

// A row's text holds more than the message (its time, say): "Catch-up 1"
// must not be found in "Catch-up 14".
function saying(text: string): RegExp {
  return new RegExp(`${text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}(?!\\d)`);
}

function rowsWith(rows: ShownOcMessage[], text: string): ShownOcMessage[] {
  const pattern = saying(text);
  return rows.filter((row) => pattern.test(row.text));
}

/** The number in a seeded or caught-up text ("Lounge message 7" -> 7), else null. */
function numberIn(row: ShownOcMessage, prefix: string): number | null {
  const match = new RegExp(`${prefix} (\\d+)`).exec(row.text);
  return match === null ? null : Number(match[1]);
}

describe("open chat", () => {
  it("asks for the rules and the age first, then lists the rooms to browse", async () => {
    await openOpenChatTab(driven);
    await waitForText(driven, ".oc-welcome", "I am 14 or older");
    expect(
      await driven.executeSync(
        `return [...document.querySelectorAll(".oc-welcome button")].find((b) => b.textContent.includes("Get started"))?.disabled;`,
      ),
    ).toBe(true);
    expect(world().statuses.get(alice)?.agreed ?? false).toBe(false);

    await waitInPage(
      driven,
      `const box = document.querySelector(".oc-welcome input[type=checkbox]");
       if (box === null) return false;
       box.click();
       return box.checked;`,
      "the age tick box",
    );
    await clickText(driven, "Get started", { within: ".oc-welcome" });

    await waitForText(driven, ".oc-segment", "Rooms");
    await waitFor(async () => (await shownRows(driven)).some((row) => row.text.includes("Harbour Lounge")), {
      timeoutMs: 20_000,
      what: "the seeded room among the browsed ones",
    });
    expect(world().statuses.get(alice)?.agreed).toBe(true);
    // The closed room is still listed, marked; the joined section does not exist yet.
    const rows = await shownRows(driven);
    expect(rows.find((row) => row.text.includes("Old Pier"))?.text).toContain("Closed");
    await keep("open-chat-tab");
  });

  it("joins a browsed room under a nickname and shows its latest messages", async () => {
    await clickText(driven, "Harbour Lounge", { within: ".oc-row", partial: true });
    await waitForText(driven, ".oc-preview", "You'll see the latest 50 messages when you join.");
    await clickText(driven, "Join", { within: ".oc-preview" });

    await waitForText(driven, ".modal-overlay", "Choose a nickname");
    await fillField(driven, ".modal-overlay input:not([type=file]):not([type=checkbox])", NICKNAME);
    await keep("open-chat-join-dialog");
    await clickText(driven, "Enter", { within: ".modal-overlay" });

    const rows = await waitForMessages(
      driven,
      (shown) => shown.some((row) => row.text.includes("Lounge message 60")),
      "the room's newest message",
    );
    // A newcomer sees the last 50 of the 60 seeded messages.
    expect(rows.filter((row) => row.text.includes("Lounge message")).length).toBe(50);
    expect(rowsWith(rows, "Lounge message 10")).toEqual([]);
    expect(rowsWith(rows, "Lounge message 11")).toHaveLength(1);
    const member = alicesMember();
    expect(member.nickname).toBe(NICKNAME);
    // Known in the room by a member id of her own, never by her account.
    expect(member.member_id).not.toBe(alice);
    await waitFor(async () => (await shownRows(driven)).find((row) => row.text.includes("Harbour Lounge"))?.selected, {
      timeoutMs: 10_000,
      what: "the room selected under the joined rooms",
    });
  });

  it("shows a sent text once when its push arrives before the send's answer", async () => {
    // The program's send is parked; the same call (same client id) then runs
    // as hers, so the room's push reaches the page first, and the parked
    // call's answer, for the same message, comes after.
    standins.control.holdMethod("openChatSend", 1);
    await sendInRoom(driven, "Hello harbour");
    const [held] = await waitFor(
      () => (standins.control.heldCalls().length === 1 ? standins.control.heldCalls() : null),
      {
        timeoutMs: 10_000,
        what: "the parked send",
      },
    );
    const early = standins.control.rpcAs(alice, "openChatSend", held?.params ?? {});
    expect(early).toHaveProperty("result");
    await waitForMessages(driven, (rows) => rowsWith(rows, "Hello harbour").length > 0, "the text from its push");
    expect(standins.control.releaseHeld("openChatSend")).toBe(1);

    // A later text, after the answer on the same socket: by then the answer is handled.
    await sendInRoom(driven, "Second thought");
    const rows = await waitForMessages(
      driven,
      (shown) => rowsWith(shown, "Second thought").length === 1,
      "the later text",
    );
    expect(rowsWith(rows, "Hello harbour")).toHaveLength(1);
    expect(rowsWith(rows, "Hello harbour")[0]?.pending).toBe(false);
    expect(harbour().messages.filter((message) => message.content === "Hello harbour")).toHaveLength(1);
  });

  it("uploads two photos through the presign endpoint and sends them as one album", async () => {
    const folder = join(session().home.home, "Pictures", "harbour");
    mkdirSync(folder, { recursive: true });
    await makeJpeg(folder, "boats.jpg", { width: 640, height: 480 });
    await makeJpeg(folder, "tide.jpg", { width: 480, height: 640 });
    const presignsBefore = standins.control.openChatPresigns().length;

    await pickPhotosInRoom(session(), driven, folder, ["boats.jpg", "tide.jpg"]);

    const album = await waitFor(
      () =>
        harbour().messages.find(
          (message) => message.type === "album" && message.sender_member_id === alicesMember().member_id,
        ),
      { timeoutMs: 60_000, what: "the stored album" },
    );
    const presigns = standins.control.openChatPresigns().slice(presignsBefore);
    expect(presigns.map(({ user_id, channel_id, type }) => ({ user_id, channel_id, type }))).toEqual([
      { user_id: alice, channel_id: ROOM, type: null },
      { user_id: alice, channel_id: ROOM, type: null },
    ]);
    expect(album.attachments.map((file) => file.original_url).sort()).toEqual(
      presigns.map((ticket) => ticket.file_path).sort(),
    );
    for (const path of presigns.map((ticket) => ticket.file_path))
      expect(standins.store.objects.has(path), `stored ${path}`).toBe(true);

    // The room's push may show the album before the send's answer takes the
    // placeholder away; once the answer is in, one row is left.
    const rows = await waitForMessages(
      driven,
      (shown) => shown.some((row) => row.id === album.id && row.photos === 2) && !shown.some((row) => row.pending),
      "the album's row with both photos, the placeholder gone",
      30_000,
    );
    expect(rows.filter((row) => row.photos > 0).map((row) => row.id)).toEqual([album.id]);
  });

  it("loads nothing from another host for a sticker or a photo whose picture lies there", async () => {
    // Written by the sender: addresses anywhere. Each is shown by its summary.
    const foreignContent = [
      { summary: "Sticker", sent: await bobsSocket.sendSticker(ROOM, `${foreign.origin}/who-is-reading.png`) },
      { summary: "Photo", sent: await bobsSocket.sendPhoto(ROOM, `${foreign.origin}/who-is-reading.jpg`) },
    ];
    // The same kind of message with its picture on the storage server: it shows.
    const sticker = seededStickerId(1, 2);
    const storedSticker = await bobsSocket.sendSticker(ROOM, stickerImagePath(STICKER_SEED.packs.everyday, sticker));

    const rows = await waitForMessages(
      driven,
      (shown) => shown.some((row) => row.id === storedSticker.id && row.images.length === 1),
      "the storage sticker's picture",
    );
    await waitInPage(
      driven,
      `const image = document.querySelector('.oc-messages [data-id="' + arguments[0] + '"] img');
       return image !== null && image.complete && image.naturalWidth > 0;`,
      "the storage sticker's picture to load",
      { args: [storedSticker.id] },
    );
    for (const { summary, sent } of foreignContent)
      expect(rows.find((row) => row.id === sent.id)).toMatchObject({ text: summary, images: [] });
    expect(foreign.requests()).toEqual([]);
    await keep("open-chat-room");
  });

  it("lets the owner pin five messages and tells why a sixth is refused", async () => {
    // Bob hands the room over; the page hears of its new owner.
    await bobsSocket.call("openChatHandOver", { room_id: ROOM, member_id: alicesMember().member_id, leave: false });
    const rows = (await shownMessages(driven)) ?? [];
    const texts = rows.filter((row) => row.text.includes("Lounge message")).slice(-6);
    expect(texts).toHaveLength(6);

    for (const [index, row] of texts.slice(0, 5).entries()) {
      await messageMenuEntry(driven, row.id, "Pin");
      await waitFor(() => harbour().pinned.length === index + 1, { timeoutMs: 10_000, what: `pin ${index + 1}` });
    }
    await waitForText(driven, ".oc-pinned", "1/5");

    await messageMenuEntry(driven, texts[5]?.id ?? "", "Pin");
    await confirmModal(driven, "Couldn't pin. You can pin up to 5 messages.");
    expect(harbour().pinned).toHaveLength(5);
    expect(harbour().pinned).not.toContain(texts[5]?.id);
  });

  it("reports a message, blocks its sender, and unblocks them from the block list", async () => {
    const rows = (await shownMessages(driven)) ?? [];
    // Skipper sent the odd ones of the seeded texts.
    const skippers = rows.filter((row) => (numberIn(row, "Lounge message") ?? 0) % 2 === 1);
    const reported = skippers.at(-1);
    if (reported === undefined) throw new Error("no message of Skipper's is shown");

    await messageMenuEntry(driven, reported.id, "Report");
    await clickText(driven, "Spam or flooding", { within: ".modal-overlay" });
    await confirmModal(driven, "Thanks. Your report has been received.");
    expect(world().reports.at(-1)).toMatchObject({
      reporter: alice,
      room_id: ROOM,
      member_id: SKIPPER,
      message_id: reported.id,
      reason: "spam",
    });

    await waitInPage(
      driven,
      `const name = [...document.querySelectorAll(".oc-messages .oc-msg-name")].find((b) => b.textContent.includes("Skipper"));
       if (name === undefined) return false;
       name.click();
       return true;`,
      "Skipper's name on a message",
    );
    await clickText(driven, "Block", { within: ".oc-person" });
    await confirmModal(driven, "Block this person?");
    await waitForMessages(
      driven,
      (shown) =>
        shown.some(
          (row) => row.id === reported.id && row.notice?.includes("Message from someone you blocked") === true,
        ),
      "Skipper's messages shown as blocked",
    );
    expect(world().blocks.map(({ blocker, member_id }) => ({ blocker, member_id }))).toEqual([
      { blocker: alice, member_id: SKIPPER },
    ]);

    await clickText(driven, "Open Chat settings");
    await waitForText(driven, ".modal-overlay", "Blocked people");
    await waitForText(driven, ".modal-overlay", "Skipper");
    await keep("open-chat-settings-dialog");
    await clickText(driven, "Unblock", { within: ".modal-overlay" });
    await waitForText(driven, ".modal-overlay", "You haven't blocked anyone");
    expect(world().blocks).toEqual([]);
    await pressEscape(driven);
    await waitInPage(driven, `return document.querySelector(".modal-overlay") === null;`, "the settings to close");
  });

  it("on focus after 80 unseen messages shows the newest page, and the older ones still load", async () => {
    await focusElsewhere(session(), driven);
    // While the page is away (a sleeping computer): stored, never pushed.
    standins.control.addOpenChatMessages({
      roomId: ROOM,
      count: 80,
      senderMemberId: OPEN_CHAT_SEED.members.harbourGull,
      prefix: "Catch-up",
      push: false,
    });
    expect(rowsWith((await shownMessages(driven)) ?? [], "Catch-up")).toEqual([]);

    await focusProgram(session(), driven);
    const rows = await waitForMessages(
      driven,
      (shown) => shown.at(-1)?.text.includes("Catch-up 80") === true,
      "the newest page after the focus",
    );
    // The newest page replaced what was loaded: 31 to 80, nothing older.
    expect(shownText(rows[0] ?? ({} as ShownOcMessage))).toContain("Catch-up 31");
    expect(rowsWith(rows, "Hello harbour")).toEqual([]);

    const older = await scrollUpUntil(
      driven,
      (shown) => rowsWith(shown, "Hello harbour").length === 1,
      "the messages from before the gap, paged back",
    );
    const caughtUp = older.map((row) => numberIn(row, "Catch-up")).filter((n) => n !== null);
    expect(caughtUp).toEqual(Array.from({ length: 80 }, (_, index) => index + 1));
  });
});
