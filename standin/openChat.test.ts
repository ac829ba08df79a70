// The open-chat world of the API stand-in: consent, the lists, browsing and
// joining under a nickname unique in the room, paging, sending with its
// pushes, the owner's tools, requests, reports and blocks, uploads into a
// room, and the control routes tests drive it with. People are known by
// member id only: no answer or push may carry an account id.
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { OPEN_CHAT_SEED, SEED, startStandins } from "./index.ts";
import type { Standins } from "./index.ts";
import { accessTokenFor, connectAs } from "./testing/session.ts";
import type { TestSocket } from "./testing/socketClient.ts";

const { alice, bob, carol, dave, erin } = SEED.users;
const { rooms, members } = OPEN_CHAT_SEED;
const ACCOUNT_IDS = [alice, bob, carol, dave, erin];

let standins: Standins;
const open: TestSocket[] = [];

beforeAll(async () => {
  standins = await startStandins();
});
afterEach(() => {
  for (const socket of open.splice(0)) socket.close();
});
afterAll(() => standins.stop());

async function socketOf(userId: string, agreed = true): Promise<TestSocket> {
  if (agreed) standins.control.setOpenChatStatus(userId, { agreed: true });
  const socket = await connectAs(standins, userId);
  open.push(socket);
  return socket;
}

/** The refusal's body, or a failure when the call succeeded. */
async function refusal(call: Promise<unknown>): Promise<{ code: number; reason?: string }> {
  try {
    await call;
  } catch (error) {
    return (error as { body: { code: number; reason?: string } }).body;
  }
  throw new Error("the call was not refused");
}

function expectNoAccountIds(value: unknown): void {
  const text = JSON.stringify(value);
  for (const id of ACCOUNT_IDS) expect(text).not.toContain(id);
}

let roomNumber = 0;

/** A fresh room owned by Bob, so that tests that change rooms do not meet. */
async function bobsRoom(socket: TestSocket, nickname = "Bobby"): Promise<string> {
  roomNumber += 1;
  const { room } = await socket.request("openChatCreateRoom", {
    name: `Test room ${roomNumber}`,
    description: "",
    language: "en",
    nickname,
  });
  return (room as { id: string }).id;
}

async function memberIdIn(socket: TestSocket, roomId: string): Promise<string> {
  const info = await socket.request("openChatGetRoom", { room_id: roomId });
  return (info.me as { member_id: string }).member_id;
}

async function sendText(socket: TestSocket, roomId: string, content: string): Promise<Record<string, unknown>> {
  return socket.request("openChatSend", { room_id: roomId, client_msg_id: crypto.randomUUID(), type: "text", content });
}

describe("status and consent", () => {
  it("offers nothing but the status and consent until the rules are accepted, then the lists", async () => {
    const socket = await socketOf(dave, false);
    expect(await socket.request("openChatStatus")).toEqual({
      agreed: false,
      show_new: true,
      min_age: 14,
      phone_verified: false,
      requests_off: false,
      room_members: 100,
    });
    for (const method of ["openChatMyRooms", "openChatMyDMs", "openChatInbox", "openChatBlockList"])
      expect(await refusal(socket.request(method))).toMatchObject({ code: 403 });
    expect(await refusal(socket.request("openChatBrowse", { offset: 0, limit: 30, language: "en" }))).toMatchObject({
      code: 403,
    });

    await socket.request("openChatAgree");
    expect(await socket.request("openChatStatus")).toMatchObject({ agreed: true, show_new: false });
    expect(await socket.request("openChatMyRooms")).toEqual({ rooms: [] });
    expect(await socket.request("openChatInbox")).toEqual({ requests: [], sent: [] });
  });

  it("starts Alice at the consent screen and lists the seeded owner's rooms by member profile", async () => {
    const aliceSocket = await socketOf(alice, false);
    expect(await aliceSocket.request("openChatStatus")).toMatchObject({ agreed: false, show_new: true });

    const bobSocket = await socketOf(bob, false);
    const { rooms: bobsRooms } = await bobSocket.request("openChatMyRooms");
    const harbour = (bobsRooms as { id: string }[]).find((room) => room.id === rooms.harbourLounge);
    expect(harbour).toMatchObject({
      name: "Harbour Lounge",
      member_count: 2,
      owner: { nickname: "Skipper" },
      is_member: true,
      unread_count: 0,
      me: { member_id: members.harbourSkipper, nickname: "Skipper", role: "owner", notification: "all" },
    });
    expectNoAccountIds(bobsRooms);
  });
});

describe("browse", () => {
  it("finds rooms by name or description without case, the caller's language first, in pages", async () => {
    const socket = await socketOf(erin);
    const browse = async (params: Record<string, unknown>) =>
      (await socket.request("openChatBrowse", { offset: 0, limit: 30, language: "en", ...params })) as {
        rooms: { id: string; name: string }[];
        has_more?: boolean;
      };

    expect((await browse({ query: "HARBOUR" })).rooms.map((room) => room.id)).toEqual([rooms.harbourLounge]);
    expect((await browse({ query: "after midnight" })).rooms.map((room) => room.id)).toEqual([rooms.nightOwls]);
    expect((await browse({ language: "ko" })).rooms[0]?.id).toBe(rooms.teaHouse);
    expect((await browse({ language: "en" })).rooms.at(-1)?.id).toBe(rooms.teaHouse);

    const all = (await browse({})).rooms.map((room) => room.id);
    const first = await browse({ limit: 2 });
    const rest = await browse({ offset: 2, limit: 30 });
    expect(first.has_more).toBe(true);
    expect(rest.has_more).toBe(false);
    expect([...first.rooms, ...rest.rooms].map((room) => room.id)).toEqual(all);
    expect(await refusal(browse({ limit: 0 }))).toMatchObject({ code: 400 });
  });
});

describe("joining", () => {
  it.each([
    ["a closed room", rooms.oldPier, "Visitor", "open_chat_closed"],
    ["a full room", rooms.tinyTable, "Visitor", "open_chat_full"],
    ["a nickname in use, in other case", rooms.harbourLounge, "  sKiPPER ", "open_chat_nickname_taken"],
    ["an empty nickname", rooms.harbourLounge, "   ", "open_chat_nickname_invalid"],
    ["a nickname of 21 code points", rooms.harbourLounge, "😀".repeat(21), "open_chat_nickname_invalid"],
    ["a nickname with a control character", rooms.harbourLounge, "Sea\u0007Dog", "open_chat_nickname_invalid"],
  ])("refuses %s with its reason", async (_case, roomId, nickname, reason) => {
    const socket = await socketOf(dave);
    expect(await refusal(socket.request("openChatJoin", { room_id: roomId, nickname }))).toMatchObject({ reason });
  });

  it("says in the room information why one cannot join", async () => {
    const socket = await socketOf(dave);
    const reasonOf = async (roomId: string) => socket.request("openChatGetRoom", { room_id: roomId });
    expect(await reasonOf(rooms.oldPier)).toMatchObject({ can_join: false, reason: "open_chat_closed", me: null });
    expect(await reasonOf(rooms.tinyTable)).toMatchObject({ can_join: false, reason: "open_chat_full" });
    expect(await reasonOf(rooms.nightOwls)).toMatchObject({ can_join: true, reason: "", me: null });
    expect(await refusal(reasonOf(crypto.randomUUID()))).toMatchObject({ code: 404 });
  });

  it("joins under a nickname of 20 emoji with a member id of its own, and the members hear the new count", async () => {
    const bobSocket = await socketOf(bob);
    const roomId = await bobsRoom(bobSocket);
    const socket = await socketOf(erin);
    const nickname = "🐳".repeat(20);
    await socket.request("openChatJoin", { room_id: roomId, nickname });

    const info = await socket.request("openChatGetRoom", { room_id: roomId });
    expect(info).toMatchObject({ can_join: false, reason: "", me: { nickname, role: "member" } });
    expect((info.me as { member_id: string }).member_id).not.toBe(erin);
    expect((await bobSocket.push("open_chat.member_joined")).payload).toEqual({ room_id: roomId, member_count: 2 });
    // Joining again changes nothing.
    await socket.request("openChatJoin", { room_id: roomId, nickname: "Another" });
    expect((await socket.request("openChatMembers", { room_id: roomId })).members).toHaveLength(2);
    expectNoAccountIds(info);
  });
});

describe("messages", () => {
  it("pages newest first down to the start for a member of old", async () => {
    const socket = await socketOf(carol);
    const first = await socket.request("openChatMessages", { room_id: rooms.harbourLounge, limit: 50 });
    const page = first.messages as { id: string; content: string; sender_id: string; sender: { nickname: string } }[];
    expect(page).toHaveLength(50);
    expect(page[0]?.content).toBe("Lounge message 60");
    expect(first.reached_start).toBe(false);
    expect(first.blocked_member_ids).toEqual([]);
    expect(page[0]).toMatchObject({ sender_id: members.harbourGull, sender: { nickname: "Gull" } });

    const older = await socket.request("openChatMessages", {
      room_id: rooms.harbourLounge,
      limit: 50,
      before: page.at(-1)?.id,
    });
    const olderPage = older.messages as { content: string }[];
    expect(olderPage.map((message) => message.content)).toEqual(
      Array.from({ length: 10 }, (_, index) => `Lounge message ${10 - index}`),
    );
    expect(older.reached_start).toBe(true);
    expectNoAccountIds(first);
  });

  it("shows a newcomer the latest 50 messages of the past and no unread count for them", async () => {
    const socket = await socketOf(erin);
    await socket.request("openChatJoin", { room_id: rooms.harbourLounge, nickname: "Erin" });
    const answer = await socket.request("openChatMessages", { room_id: rooms.harbourLounge, limit: 50 });
    const page = answer.messages as { content: string }[];
    expect(page).toHaveLength(50);
    expect(page.at(-1)?.content).toBe("Lounge message 11");
    expect(answer.reached_start).toBe(true);
    const { rooms: mine } = await socket.request("openChatMyRooms");
    expect(mine).toContainEqual(expect.objectContaining({ id: rooms.harbourLounge, unread_count: 0 }));
  });

  it("refuses outsiders and unknown anchors", async () => {
    const socket = await socketOf(dave);
    expect(await refusal(socket.request("openChatMessages", { room_id: rooms.nightOwls, limit: 50 }))).toMatchObject({
      code: 403,
    });
    const carolSocket = await socketOf(carol);
    expect(
      await refusal(
        carolSocket.request("openChatMessages", { room_id: rooms.nightOwls, limit: 50, before: crypto.randomUUID() }),
      ),
    ).toMatchObject({ code: 404 });
  });
});

describe("sending", () => {
  it("pushes the message to every member, the sender too, and stores a repeated send once", async () => {
    const bobSocket = await socketOf(bob);
    const roomId = await bobsRoom(bobSocket, "Captain");
    const carolSocket = await socketOf(carol);
    await carolSocket.request("openChatJoin", { room_id: roomId, nickname: "Mate" });
    const carolMember = await memberIdIn(carolSocket, roomId);

    const params = { room_id: roomId, client_msg_id: crypto.randomUUID(), type: "text", content: "Ahoy" };
    const stored = await carolSocket.request("openChatSend", params);
    expect(stored).toMatchObject({
      sender_id: carolMember,
      sender: { id: carolMember, nickname: "Mate" },
      content: "Ahoy",
    });
    const again = await carolSocket.request("openChatSend", params);
    expect(again.id).toBe(stored.id);

    for (const socket of [bobSocket, carolSocket]) {
      const push = await socket.push("open_chat.message_new");
      expect(push.payload).toMatchObject({ room_id: roomId, message: { id: stored.id, content: "Ahoy" } });
    }
    expect(carolSocket.pushesOf("open_chat.message_new")).toHaveLength(1);
    // The others are told for their notifications; the sender is not.
    expect((await bobSocket.push("open_chat.banner")).payload).toMatchObject({
      kind: "message",
      room_id: roomId,
      sender_name: "Mate",
      is_dm: false,
      message: { id: stored.id },
    });
    expect(carolSocket.pushesOf("open_chat.banner")).toEqual([]);
    expectNoAccountIds([stored, bobSocket.pushes, carolSocket.pushes]);

    const { rooms: bobsRooms } = await bobSocket.request("openChatMyRooms");
    expect((bobsRooms as { id: string; unread_count: number }[]).find((room) => room.id === roomId)?.unread_count).toBe(
      1,
    );
    await bobSocket.request("openChatMarkRead", { room_id: roomId });
    await bobSocket.push("open_chat.read");
    const { rooms: afterRead } = await bobSocket.request("openChatMyRooms");
    expect((afterRead as { id: string; unread_count: number }[]).find((room) => room.id === roomId)?.unread_count).toBe(
      0,
    );
  });

  it.each([
    ["an empty text", { type: "text", content: "  " }],
    ["an unknown kind", { type: "video", content: "x" }],
    [
      "an album of one photo",
      { type: "album", files: [{ url: "files/chat/a.jpg", file_name: "a.jpg", file_size: 1, width: 1, height: 1 }] },
    ],
    ["a poll of one option", { type: "poll", metadata: { question: "Q?", options: ["Yes"], multiple: false } }],
    ["a sticker without its ids", { type: "sticker", metadata: { image_url: "x.png" } }],
  ])("refuses %s", async (_case, body) => {
    const socket = await socketOf(carol);
    const call = socket.request("openChatSend", {
      room_id: rooms.nightOwls,
      client_msg_id: crypto.randomUUID(),
      ...body,
    });
    expect(await refusal(call)).toMatchObject({ code: 400 });
  });

  it("stores stickers with their size, photos as attachments, polls with no votes, and quotes", async () => {
    const socket = await socketOf(carol);
    const send = (body: Record<string, unknown>) =>
      socket.request("openChatSend", { room_id: rooms.nightOwls, client_msg_id: crypto.randomUUID(), ...body });
    const sticker = await send({
      type: "sticker",
      metadata: { sticker_id: crypto.randomUUID(), pack_id: crypto.randomUUID(), image_url: "stickers/a.png" },
    });
    expect(sticker.metadata).toMatchObject({ image_url: "stickers/a.png", width: 150, height: 150 });

    const file = (name: string) => ({
      url: `files/chat/x/${name}`,
      file_name: name,
      file_size: 10,
      width: 4,
      height: 3,
    });
    const album = await send({ type: "album", files: [file("a.jpg"), file("b.png")] });
    expect(album.attachments).toEqual([
      expect.objectContaining({ type: "image", original_url: "files/chat/x/a.jpg", mime_type: "image/jpeg", width: 4 }),
      expect.objectContaining({ original_url: "files/chat/x/b.png", mime_type: "image/png" }),
    ]);

    const poll = await send({
      type: "poll",
      metadata: { question: " Tea? ", options: ["Yes", " No "], multiple: false },
    });
    expect(poll.metadata).toEqual({
      question: "Tea?",
      options: ["Yes", "No"],
      multiple: false,
      closed: false,
      votes: {},
    });

    const reply = await send({ type: "text", content: "Replying", reply_to_id: poll.id });
    expect(reply.reply_to).toMatchObject({ id: poll.id, type: "poll" });
  });

  it("refuses sending into a closed room with its reason", async () => {
    const socket = await socketOf(bob);
    const error = await refusal(sendText(socket, rooms.oldPier, "Anyone?"));
    expect(error).toMatchObject({ code: 409, reason: "open_chat_closed" });
  });
});

describe("uploads into a room", () => {
  async function presign(token: string, body: Record<string, unknown>): Promise<Response> {
    return fetch(`${standins.urls.api}/api/v1/files/presign`, {
      method: "POST",
      headers: { "Content-Type": "application/json", Authorization: `Bearer ${token}` },
      body: JSON.stringify(body),
    });
  }

  it("gives members a ticket for the room's photos and keeps what was asked; outsiders get none", async () => {
    const carolToken = await accessTokenFor(standins, carol);
    const daveToken = await accessTokenFor(standins, dave);
    const cases: [string, Record<string, unknown>, number][] = [
      ["a photo for the room", { filename: "p.jpg", channel_id: rooms.nightOwls }, 200],
      ["a member photo", { filename: "p_1.jpg", channel_id: rooms.nightOwls, type: "open_chat_avatar" }, 200],
      ["a room photo", { filename: "p_2.jpg", channel_id: rooms.nightOwls, type: "open_chat_room" }, 200],
    ];
    for (const [, body, status] of cases) expect((await presign(carolToken, body)).status).toBe(status);
    expect((await presign(daveToken, { filename: "p.jpg", channel_id: rooms.nightOwls })).status).toBe(403);

    const asked = standins.control.openChatPresigns().filter((record) => record.user_id === carol);
    expect(asked.map(({ filename, channel_id, type }) => ({ filename, channel_id, type }))).toEqual([
      { filename: "p.jpg", channel_id: rooms.nightOwls, type: null },
      { filename: "p_1.jpg", channel_id: rooms.nightOwls, type: "open_chat_avatar" },
      { filename: "p_2.jpg", channel_id: rooms.nightOwls, type: "open_chat_room" },
    ]);
    expect(asked[1]?.file_path).toMatch(/^files\/open_chat_avatar\//);
  });
});
