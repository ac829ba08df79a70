// The open-chat world of the API stand-in: consent, the lists, browsing and
// joining under a nickname unique in the room, paging, sending with its
// pushes, the owner's tools, requests, reports and blocks, uploads into a
// room, and the control routes tests drive it with. People are known by
// member id only: no answer or push may carry an account id.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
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

/** Bob's fresh room with Carol as a member, and both sockets and member ids. */
async function roomWithCarol() {
  const bobSocket = await socketOf(bob);
  const roomId = await bobsRoom(bobSocket, "Owner");
  const carolSocket = await socketOf(carol);
  await carolSocket.request("openChatJoin", { room_id: roomId, nickname: "Crew" });
  return {
    roomId,
    bobSocket,
    carolSocket,
    bobMember: await memberIdIn(bobSocket, roomId),
    carolMember: await memberIdIn(carolSocket, roomId),
  };
}

/** Requests, DMs and blocks are between accounts whatever the room, so these tests each start from the seed. */
function startFromSeedEachTime(): void {
  beforeEach(async () => {
    await standins.stop();
    standins = await startStandins();
  });
}

describe("the owner's pins and hiding", () => {
  it("pins up to five messages, newest pin first, refuses a sixth and tells the members", async () => {
    const { roomId, bobSocket, carolSocket } = await roomWithCarol();
    const ids: string[] = [];
    for (let number = 1; number <= 6; number++)
      ids.push((await sendText(carolSocket, roomId, `Pin me ${number}`)).id as string);

    expect(await refusal(carolSocket.request("openChatPin", { room_id: roomId, message_id: ids[0] }))).toMatchObject({
      code: 403,
    });
    for (const id of ids.slice(0, 5)) await bobSocket.request("openChatPin", { room_id: roomId, message_id: id });
    const sixth = await refusal(bobSocket.request("openChatPin", { room_id: roomId, message_id: ids[5] }));
    expect(sixth).toMatchObject({ code: 409, reason: "pin_limit" });

    const { pinned } = await carolSocket.request("openChatPinned", { room_id: roomId });
    expect((pinned as { content: string }[]).map((message) => message.content)).toEqual(
      [5, 4, 3, 2, 1].map((number) => `Pin me ${number}`),
    );
    expect(carolSocket.pushesOf("open_chat.pins_changed")).toHaveLength(5);

    const after = await bobSocket.request("openChatUnpin", { room_id: roomId, message_id: ids[0] });
    expect(after.pinned).toHaveLength(4);
    await bobSocket.request("openChatPin", { room_id: roomId, message_id: ids[5] });
    // Deleting a pinned message takes its pin too.
    await carolSocket.request("openChatDelete", { room_id: roomId, message_id: ids[5] });
    expect((await carolSocket.request("openChatPinned", { room_id: roomId })).pinned).toHaveLength(4);
    expect((await bobSocket.push("open_chat.message_deleted")).payload).toEqual({
      room_id: roomId,
      message_id: ids[5],
    });
  });

  it("hides a message's words from everyone but the owner, and shows them again", async () => {
    const { roomId, bobSocket, carolSocket } = await roomWithCarol();
    const message = await sendText(carolSocket, roomId, "Something rude");
    const request = { room_id: roomId, message_id: message.id };

    expect(await refusal(carolSocket.request("openChatHideMessage", request))).toMatchObject({ code: 403 });
    expect(await bobSocket.request("openChatHideMessage", request)).toMatchObject({
      moderated_by: "owner",
      content: "Something rude",
    });
    const seen = await carolSocket.request("openChatMessages", { room_id: roomId, limit: 50 });
    expect(seen.messages).toEqual([expect.objectContaining({ id: message.id, moderated_by: "owner", content: "" })]);
    const pushed = carolSocket.pushesOf("open_chat.message_updated").at(-1);
    expect(pushed?.payload).toMatchObject({ message: { moderated_by: "owner", content: "" } });
    expect(await refusal(carolSocket.request("openChatReact", { ...request, emoji: "👍" }))).toMatchObject({
      code: 403,
    });

    const shown = await bobSocket.request("openChatUnhideMessage", request);
    expect(shown.moderated_by).toBeUndefined();
    const again = await carolSocket.request("openChatMessages", { room_id: roomId, limit: 50 });
    expect(again.messages).toEqual([expect.objectContaining({ content: "Something rude" })]);
  });
});

describe("edits, reactions and polls", () => {
  it("lets only the sender edit or delete a text", async () => {
    const { roomId, bobSocket, carolSocket } = await roomWithCarol();
    const message = await sendText(carolSocket, roomId, "Helo");
    const request = { room_id: roomId, message_id: message.id };
    expect(await refusal(bobSocket.request("openChatEdit", { ...request, content: "Hi" }))).toMatchObject({
      code: 403,
    });
    expect(await refusal(bobSocket.request("openChatDelete", request))).toMatchObject({ code: 403 });
    const edited = await carolSocket.request("openChatEdit", { ...request, content: "Hello" });
    expect(edited.content).toBe("Hello");
    expect(typeof edited.updated_at).toBe("string");
    expect((await bobSocket.push("open_chat.message_updated")).payload).toMatchObject({
      message: { content: "Hello" },
    });
  });

  it("toggles a member's reaction and tells the room, by member id", async () => {
    const { roomId, bobSocket, carolSocket, carolMember, bobMember } = await roomWithCarol();
    const message = await sendText(bobSocket, roomId, "Lunch?");
    const react = (socket: TestSocket) =>
      socket.request("openChatReact", { room_id: roomId, message_id: message.id, emoji: "👍" });
    await react(carolSocket);
    expect((await react(bobSocket)).reactions).toEqual([{ emoji: "👍", count: 2, user_ids: [carolMember, bobMember] }]);
    expect((await react(carolSocket)).reactions).toEqual([{ emoji: "👍", count: 1, user_ids: [bobMember] }]);
    expect(bobSocket.pushesOf("open_chat.reaction_updated").at(-1)?.payload).toEqual({
      room_id: roomId,
      message_id: message.id,
      reactions: [{ emoji: "👍", count: 1, user_ids: [bobMember] }],
    });
  });

  it("keeps one vote per member, takes an empty choice back, refuses malformed choices and votes once closed", async () => {
    const { roomId, bobSocket, carolSocket, carolMember } = await roomWithCarol();
    const poll = await carolSocket.request("openChatSend", {
      room_id: roomId,
      client_msg_id: crypto.randomUUID(),
      type: "poll",
      metadata: { question: "Where?", options: ["Pier", "Lighthouse", "Beach"], multiple: false },
    });
    const vote = (socket: TestSocket, optionIndices: unknown) =>
      socket.request("openChatVote", { room_id: roomId, message_id: poll.id, option_indices: optionIndices });
    const votesOf = (answer: Record<string, unknown>) => (answer.metadata as { votes: Record<string, number[]> }).votes;

    expect(votesOf(await vote(carolSocket, [1]))).toEqual({ [carolMember]: [1] });
    expect(votesOf(await vote(carolSocket, [2]))).toEqual({ [carolMember]: [2] });
    expect(votesOf(await vote(carolSocket, []))).toEqual({});
    for (const malformed of [[0, 1], [3], [-1], [0.5], ["0"], [1, 1]])
      expect(await refusal(vote(carolSocket, malformed))).toMatchObject({ code: 400 });

    expect(
      await refusal(bobSocket.request("openChatClosePoll", { room_id: roomId, message_id: crypto.randomUUID() })),
    ).toMatchObject({ code: 404 });
    // The owner may close anyone's poll.
    const closed = await bobSocket.request("openChatClosePoll", { room_id: roomId, message_id: poll.id });
    expect(closed.metadata).toMatchObject({ closed: true });
    expect(await refusal(vote(carolSocket, [0]))).toMatchObject({ code: 409, reason: "poll_closed" });
  });
});

describe("requests, relations and DMs", () => {
  startFromSeedEachTime();

  it("walks a request from none to sent and incoming, opens the DM on acceptance and refuses the repeats", async () => {
    const { roomId, bobSocket, carolSocket, bobMember, carolMember } = await roomWithCarol();
    const relation = (socket: TestSocket, memberId: string) =>
      socket.request("openChatRelation", { room_id: roomId, member_id: memberId });
    expect(await relation(carolSocket, bobMember)).toEqual({ state: "none", dm_id: "", request_id: "" });

    await carolSocket.request("openChatRequest", { room_id: roomId, member_id: bobMember });
    await bobSocket.push("open_chat.request_new");
    const banner = (await bobSocket.push("open_chat.banner")).payload as { kind: string; request_id: string };
    expect(banner).toMatchObject({ kind: "request", sender_name: "Crew", room_id: roomId });
    expect(await relation(carolSocket, bobMember)).toMatchObject({ state: "sent" });
    expect(await relation(bobSocket, carolMember)).toEqual({
      state: "incoming",
      dm_id: "",
      request_id: banner.request_id,
    });

    const inbox = await bobSocket.request("openChatInbox");
    expect(inbox.requests).toEqual([
      {
        id: banner.request_id,
        from: { nickname: "Crew", avatar_url: null },
        to: null,
        room: { name: "Test room " + String(roomNumber) },
      },
    ]);
    expect((await carolSocket.request("openChatInbox")).sent).toEqual([
      expect.objectContaining({ id: banner.request_id, to: { nickname: "Owner", avatar_url: null } }),
    ]);
    const again = (socket: TestSocket, memberId: string) =>
      refusal(socket.request("openChatRequest", { room_id: roomId, member_id: memberId }));
    expect(await again(carolSocket, bobMember)).toMatchObject({ reason: "open_chat_request_sent" });
    expect(await again(bobSocket, carolMember)).toMatchObject({ reason: "open_chat_request_incoming" });

    const { dm } = await bobSocket.request("openChatRespondRequest", { request_id: banner.request_id, accept: true });
    const dmId = (dm as { id: string }).id;
    expect(dm).toMatchObject({ peer: { nickname: "Crew" }, closed: false, unread_count: 0, me: { nickname: "Owner" } });
    await carolSocket.push("open_chat.request_accepted");
    expect((await carolSocket.request("openChatMyDMs")).dms).toEqual([
      expect.objectContaining({ id: dmId, peer: { nickname: "Owner", avatar_url: null } }),
    ]);
    expect(await relation(carolSocket, bobMember)).toEqual({ state: "dm", dm_id: dmId, request_id: "" });
    expect(await again(carolSocket, bobMember)).toMatchObject({ reason: "open_chat_dm_exists" });
    expect(
      await refusal(bobSocket.request("openChatRespondRequest", { request_id: banner.request_id, accept: true })),
    ).toMatchObject({ code: 404 });
    expectNoAccountIds([dm, inbox, bobSocket.pushes, carolSocket.pushes]);
  });

  it("relays DM typing by member id, and leaving a DM ends it for the other", async () => {
    const { roomId, bobSocket, carolSocket, bobMember } = await roomWithCarol();
    await carolSocket.request("openChatRequest", { room_id: roomId, member_id: bobMember });
    const [request] = (await bobSocket.request("openChatInbox")).requests as { id: string }[];
    const { dm } = await bobSocket.request("openChatRespondRequest", { request_id: request?.id, accept: true });
    const dmId = (dm as { id: string }).id;
    const carolInDm = ((await carolSocket.request("openChatMyDMs")).dms as { me: { member_id: string } }[])[0]?.me;

    await carolSocket.request("openChatTyping", { room_id: dmId, typing: true });
    expect((await bobSocket.push("open_chat.typing")).payload).toEqual({
      room_id: dmId,
      member_id: carolInDm?.member_id,
      typing: true,
    });
    expect(carolSocket.pushesOf("open_chat.typing")).toEqual([]);
    // Rooms carry no typing signal.
    await carolSocket.request("openChatTyping", { room_id: roomId, typing: true });
    expect(bobSocket.pushesOf("open_chat.typing")).toHaveLength(1);

    expect(await refusal(carolSocket.request("openChatLeave", { room_id: dmId }))).toMatchObject({ code: 400 });
    await carolSocket.request("openChatLeaveDM", { room_id: dmId });
    expect((await bobSocket.push("open_chat.room_closed")).payload).toEqual({ room_id: dmId });
    await carolSocket.push("open_chat.left");
    expect((await carolSocket.request("openChatMyDMs")).dms).toEqual([]);
    expect((await bobSocket.request("openChatMyDMs")).dms).toContainEqual(
      expect.objectContaining({ id: dmId, closed: true }),
    );
    expect(await refusal(sendText(bobSocket, dmId, "Still there?"))).toMatchObject({ reason: "open_chat_closed" });
  });

  it.each([
    ["the target refuses requests", "requests_off"],
    ["the target blocked the requester", "blocked"],
    ["the requester used up today's requests", "limit"],
    ["the target has left the room", "gone"],
  ])("refuses a request when %s", async (_case, setting) => {
    const { roomId, bobSocket, carolSocket, bobMember, carolMember } = await roomWithCarol();
    const reasons: Record<string, string> = {
      requests_off: "open_chat_requests_off",
      blocked: "open_chat_requests_off",
      limit: "open_chat_request_limit",
      gone: "open_chat_target_missing",
    };
    const state = standins.world;
    const { openChatOf } = await import("./world/openChat.ts");
    const limit = openChatOf(state).requestsPerDay;
    if (setting === "requests_off") await bobSocket.request("openChatSetRequestsOff", { off: true });
    if (setting === "blocked") await bobSocket.request("openChatBlock", { room_id: roomId, member_id: carolMember });
    if (setting === "limit") openChatOf(state).requestsPerDay = 0;
    if (setting === "gone") {
      const heir = await socketOf(dave);
      await heir.request("openChatJoin", { room_id: roomId, nickname: "Heir" });
      await bobSocket.request("openChatHandOver", {
        room_id: roomId,
        member_id: await memberIdIn(heir, roomId),
        leave: true,
      });
    }
    try {
      const error = await refusal(carolSocket.request("openChatRequest", { room_id: roomId, member_id: bobMember }));
      expect(error).toMatchObject({ reason: reasons[setting] });
    } finally {
      openChatOf(state).requestsPerDay = limit;
      standins.control.setOpenChatStatus(bob, { requests_off: false });
    }
  });
});

describe("reports and blocks", () => {
  startFromSeedEachTime();

  it("checks for an earlier report, counts a repeat as such and keeps to the day's limit", async () => {
    const { roomId, bobSocket, carolSocket, carolMember } = await roomWithCarol();
    const message = await sendText(carolSocket, roomId, "Buy my stuff");
    const target = { room_id: roomId, member_id: carolMember, message_id: message.id };
    expect(await bobSocket.request("openChatReport", { ...target, check: true })).toEqual({ already: false });
    expect(await bobSocket.request("openChatReport", { ...target, reason: "spam", detail: "  ads " })).toEqual({
      already: false,
    });
    expect(await bobSocket.request("openChatReport", { ...target, check: true })).toEqual({ already: true });
    expect(await bobSocket.request("openChatReport", { ...target, reason: "scam" })).toEqual({ already: true });
    const { openChatOf } = await import("./world/openChat.ts");
    expect(openChatOf(standins.world).reports.at(-1)).toMatchObject({
      reason: "spam",
      detail: "ads",
      message_id: message.id,
    });

    for (const [body, expected] of [
      [{ room_id: roomId, reason: "because" }, { code: 400 }],
      [{ room_id: roomId, reason: "other", detail: "x".repeat(501) }, { code: 400 }],
      [{ reason: "spam" }, { code: 400 }],
      [{ room_id: roomId, member_id: crypto.randomUUID(), reason: "spam" }, { reason: "open_chat_target_missing" }],
      [{ request_id: crypto.randomUUID(), reason: "spam" }, { code: 404 }],
    ] as const)
      expect(await refusal(bobSocket.request("openChatReport", body))).toMatchObject(expected);

    const state = openChatOf(standins.world);
    const limit = state.reportsPerDay;
    state.reportsPerDay = state.reports.filter((row) => row.reporter === bob).length;
    try {
      expect(
        await refusal(bobSocket.request("openChatReport", { room_id: roomId, reason: "other", detail: "Loud" })),
      ).toMatchObject({
        code: 429,
        reason: "open_chat_report_limit",
      });
    } finally {
      state.reportsPerDay = limit;
    }
  });

  it("blocks a member for the blocker alone, lists and lifts the block", async () => {
    const { roomId, bobSocket, carolSocket, carolMember } = await roomWithCarol();
    await sendText(carolSocket, roomId, "Hi");
    expect(await bobSocket.request("openChatBlock", { room_id: roomId, member_id: carolMember })).toEqual({
      blocked_member_ids: [carolMember],
    });
    expect(await bobSocket.request("openChatBlock", { room_id: roomId, member_id: carolMember })).toEqual({
      blocked_member_ids: [carolMember],
    });
    expect((await bobSocket.request("openChatMessages", { room_id: roomId, limit: 50 })).blocked_member_ids).toEqual([
      carolMember,
    ]);
    expect((await carolSocket.request("openChatMessages", { room_id: roomId, limit: 50 })).blocked_member_ids).toEqual(
      [],
    );

    const { blocks } = await bobSocket.request("openChatBlockList");
    const [entry] = blocks as { id: string; nickname: string; room_name: string }[];
    expect(entry).toMatchObject({ nickname: "Crew", room_name: "Test room " + String(roomNumber) });
    expect(await refusal(carolSocket.request("openChatUnblock", { block_id: entry?.id }))).toMatchObject({ code: 404 });
    await bobSocket.request("openChatUnblock", { block_id: entry?.id });
    expect((await bobSocket.request("openChatBlockList")).blocks).toEqual([]);
    expectNoAccountIds(blocks);
  });
});

describe("leaving, handing over, removing and closing", () => {
  it("makes an owner with members hand the room over before leaving", async () => {
    const { roomId, bobSocket, carolSocket, carolMember } = await roomWithCarol();
    expect(await refusal(bobSocket.request("openChatLeave", { room_id: roomId }))).toMatchObject({
      code: 409,
      reason: "open_chat_owner_must_hand_over",
    });
    expect(
      await refusal(carolSocket.request("openChatHandOver", { room_id: roomId, member_id: carolMember, leave: false })),
    ).toMatchObject({ code: 403 });
    await bobSocket.request("openChatHandOver", { room_id: roomId, member_id: carolMember, leave: true });
    await carolSocket.push("open_chat.owner_changed");
    expect((await carolSocket.push("open_chat.member_left")).payload).toEqual({ room_id: roomId, member_count: 1 });
    await bobSocket.push("open_chat.left");
    expect((await carolSocket.request("openChatGetRoom", { room_id: roomId })).room).toMatchObject({
      owner: { nickname: "Crew" },
      member_count: 1,
      me: { role: "owner" },
    });
    // Alone in it, the owner may go; nobody is left to keep the room open.
    await carolSocket.request("openChatLeave", { room_id: roomId });
    const info = await bobSocket.request("openChatGetRoom", { room_id: roomId });
    expect(info).toMatchObject({ can_join: false, reason: "open_chat_closed" });
  });

  it("removes a member for good, and a closed room takes no messages or members but stays readable", async () => {
    const { roomId, bobSocket, carolSocket, carolMember } = await roomWithCarol();
    expect(
      await refusal(carolSocket.request("openChatKick", { room_id: roomId, member_id: carolMember })),
    ).toMatchObject({
      code: 403,
    });
    await bobSocket.request("openChatKick", { room_id: roomId, member_id: carolMember });
    expect((await carolSocket.push("open_chat.kicked")).payload).toEqual({ room_id: roomId });
    expect(await refusal(sendText(carolSocket, roomId, "Let me in"))).toMatchObject({ code: 403 });
    expect(await carolSocket.request("openChatGetRoom", { room_id: roomId })).toMatchObject({
      can_join: false,
      reason: "open_chat_banned",
    });
    expect(
      await refusal(carolSocket.request("openChatJoin", { room_id: roomId, nickname: "Crew again" })),
    ).toMatchObject({ reason: "open_chat_banned" });

    const daveSocket = await socketOf(dave);
    await daveSocket.request("openChatJoin", { room_id: roomId, nickname: "Deckhand" });
    await sendText(daveSocket, roomId, "Before the end");
    await bobSocket.request("openChatClose", { room_id: roomId });
    expect((await daveSocket.push("open_chat.room_closed")).payload).toEqual({ room_id: roomId });
    expect(await refusal(sendText(daveSocket, roomId, "After"))).toMatchObject({ reason: "open_chat_closed" });
    expect((await daveSocket.request("openChatMessages", { room_id: roomId, limit: 50 })).messages).toHaveLength(1);
    const erinSocket = await socketOf(erin);
    expect(await refusal(erinSocket.request("openChatJoin", { room_id: roomId, nickname: "Late" }))).toMatchObject({
      reason: "open_chat_closed",
    });
  });
});

describe("profiles, rooms and notifications", () => {
  it("renames a member within the room's nicknames, shows old messages under the new name and refuses URLs as photos", async () => {
    const { roomId, bobSocket, carolSocket } = await roomWithCarol();
    await sendText(carolSocket, roomId, "Old words");
    const update = (nickname: string, extra: Record<string, unknown> = {}) =>
      carolSocket.request("openChatUpdateMyProfile", { room_id: roomId, nickname, ...extra });
    expect(await refusal(update("OWNER"))).toMatchObject({ reason: "open_chat_nickname_taken" });
    expect(await refusal(update("Sailor", { avatar_path: "http://127.0.0.1:9/tracker.png" }))).toMatchObject({
      code: 400,
    });
    expect((await update("Sailor", { avatar_path: "files/open_chat_avatar/x/p_1.jpg" })).me).toMatchObject({
      nickname: "Sailor",
      avatar_url: "files/open_chat_avatar/x/p_1.jpg",
    });
    await bobSocket.push("open_chat.member_updated");
    const { messages } = await bobSocket.request("openChatMessages", { room_id: roomId, limit: 50 });
    expect((messages as { sender: { nickname: string } }[]).map((message) => message.sender.nickname)).toEqual([
      "Sailor",
    ]);
    expect((await update("Sailor", { avatar_path: "" })).me).toMatchObject({ avatar_url: null });
  });

  it("lets the owner edit the room and pushes it to each member with their own profile", async () => {
    const { roomId, bobSocket, carolSocket } = await roomWithCarol();
    const edit = { room_id: roomId, name: "  Renamed  ", description: "New words", language: "ko" };
    expect(await refusal(carolSocket.request("openChatUpdateRoom", edit))).toMatchObject({ code: 403 });
    expect(await refusal(bobSocket.request("openChatUpdateRoom", { ...edit, language: "xx" }))).toMatchObject({
      code: 400,
    });
    expect(await refusal(bobSocket.request("openChatUpdateRoom", { ...edit, name: "n".repeat(31) }))).toMatchObject({
      code: 400,
    });
    await bobSocket.request("openChatUpdateRoom", edit);
    const pushed = (await carolSocket.push("open_chat.room_updated")).payload as { room: Record<string, unknown> };
    expect(pushed.room).toMatchObject({ name: "Renamed", language: "ko", me: { nickname: "Crew" } });
  });

  it("creates rooms only for verified phones, with the status's capacity", async () => {
    const socket = await socketOf(erin);
    const create = { name: "Erin's room", description: "", language: "en", nickname: "Erin" };
    expect(await refusal(socket.request("openChatCreateRoom", create))).toMatchObject({
      code: 403,
      reason: "open_chat_phone_required",
    });
    standins.control.setOpenChatStatus(erin, { phone_verified: true });
    const { room } = await socket.request("openChatCreateRoom", create);
    expect(room).toMatchObject({
      max_members: 100,
      member_count: 1,
      owner: { nickname: "Erin" },
      me: { role: "owner" },
    });
  });

  it("sends banners by each member's notification choice", async () => {
    const { roomId, bobSocket, carolSocket } = await roomWithCarol();
    await bobSocket.request("openChatSetNotification", { room_id: roomId, notification: "mention" });
    await sendText(carolSocket, roomId, "no mention here");
    await sendText(carolSocket, roomId, "hey @owner look");
    const banners = () =>
      bobSocket.pushesOf("open_chat.banner").map((frame) => (frame.payload.message as { content: string }).content);
    await bobSocket.push("open_chat.banner");
    expect(banners()).toEqual(["hey @owner look"]);
    await bobSocket.request("openChatSetNotification", { room_id: roomId, notification: "none" });
    await sendText(carolSocket, roomId, "@owner again");
    await sendText(carolSocket, roomId, "last one");
    await bobSocket.request("openChatMembers", { room_id: roomId });
    expect(banners()).toEqual(["hey @owner look"]);
    expect(
      await refusal(bobSocket.request("openChatSetNotification", { room_id: roomId, notification: "some" })),
    ).toMatchObject({
      code: 400,
    });
    const { members: list } = await bobSocket.request("openChatMembers", { room_id: roomId });
    expect((list as { role: string }[]).map((member) => member.role)).toEqual(["owner", "member"]);
  });
});

describe("control routes", () => {
  async function control(
    method: string,
    path: string,
    body?: unknown,
  ): Promise<{ status: number; json: Record<string, unknown> }> {
    const init: RequestInit = { method, headers: { "Content-Type": "application/json" } };
    if (body !== undefined) init.body = JSON.stringify(body);
    const response = await fetch(`${standins.urls.control}${path}`, init);
    return { status: response.status, json: (await response.json()) as Record<string, unknown> };
  }

  it("sets status flags, refusing unknown users and mistyped flags", async () => {
    const set = await control("POST", "/open-chat/status", {
      user_id: dave,
      agreed: true,
      phone_verified: true,
      min_age: 19,
    });
    expect(set.json.status).toMatchObject({ agreed: true, phone_verified: true, min_age: 19, show_new: true });
    expect((await control("POST", "/open-chat/status", { user_id: crypto.randomUUID(), agreed: true })).status).toBe(
      404,
    );
    expect((await control("POST", "/open-chat/status", { user_id: dave, agreed: "yes" })).status).toBe(400);
    const socket = await socketOf(dave, false);
    expect(await socket.request("openChatStatus")).toMatchObject({ agreed: true, min_age: 19 });
  });

  it("grows a room's history silently or with pushes, and sends as another member with the usual pushes", async () => {
    const { roomId, bobSocket, carolSocket, carolMember } = await roomWithCarol();
    const silent = await control("POST", "/open-chat/messages", { room_id: roomId, count: 80 });
    expect(silent.json.message_ids).toHaveLength(80);
    const loud = await control("POST", "/open-chat/messages", {
      room_id: roomId,
      count: 2,
      sender_member_id: carolMember,
      prefix: "Loud",
      push: true,
    });
    expect(loud.json.message_ids).toHaveLength(2);
    await bobSocket.push("open_chat.message_new");
    expect(
      bobSocket
        .pushesOf("open_chat.message_new")
        .map((frame) => (frame.payload.message as { content: string }).content),
    ).toEqual(["Loud 1", "Loud 2"]);
    const page = await bobSocket.request("openChatMessages", { room_id: roomId, limit: 50 });
    expect((page.messages as { content: string }[])[2]?.content).toBe("Message 80");

    const sticker = {
      room_id: roomId,
      user_id: carol,
      type: "sticker",
      metadata: {
        sticker_id: crypto.randomUUID(),
        pack_id: crypto.randomUUID(),
        image_url: "http://127.0.0.1:9/s.png",
      },
    };
    const sent = await control("POST", "/open-chat/send", sticker);
    expect(sent.json.message).toMatchObject({ type: "sticker", sender_id: carolMember });
    expect((await bobSocket.push("open_chat.banner")).payload).toMatchObject({ message: { type: "sticker" } });
    // Without a user, the room's owner sends.
    const byOwner = await control("POST", "/open-chat/send", { room_id: roomId, content: "From the owner" });
    expect(byOwner.json.message).toMatchObject({ sender: { nickname: "Owner" } });
    expect((await control("POST", "/open-chat/send", { room_id: roomId, user_id: erin, content: "x" })).status).toBe(
      403,
    );
    expect((await control("POST", "/open-chat/messages", { room_id: crypto.randomUUID(), count: 1 })).status).toBe(404);
    expect(carolSocket.pushesOf("open_chat.message_new").length).toBeGreaterThan(0);
  });

  it("holds the next browse answer back, reopens a closed room and tells what the program sent", async () => {
    await control("POST", "/open-chat/browse-delay", { delay_ms: 300 });
    const socket = await socketOf(erin);
    const slow = socket.request("openChatBrowse", { offset: 0, limit: 30, language: "en", query: "harbour" });
    const quick = socket.request("openChatBrowse", { offset: 0, limit: 30, language: "en", query: "owls" });
    const order: string[] = [];
    await Promise.all([slow.then(() => order.push("slow")), quick.then(() => order.push("quick"))]);
    expect(order).toEqual(["quick", "slow"]);

    const bobSocket = await socketOf(bob);
    await control("POST", "/open-chat/reopen", { room_id: rooms.oldPier });
    expect((await bobSocket.push("open_chat.room_reopened")).payload).toEqual({ room_id: rooms.oldPier });
    const params = { room_id: rooms.oldPier, client_msg_id: crypto.randomUUID(), type: "text", content: "Open again" };
    await bobSocket.request("openChatSend", params);
    const { json } = await control("GET", "/open-chat/sent");
    expect((json.sends as { user_id: string; params: unknown }[]).at(-1)).toMatchObject({ user_id: bob, params });
    expect(Array.isArray((await control("GET", "/open-chat/presigns")).json.presigns)).toBe(true);
  });
});
