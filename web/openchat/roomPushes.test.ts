import { describe, expect, it } from "vitest";
import { applyRoomPush, type RoomPushContext } from "./roomPushes";
import { initialRoomState, type OpenChatRoomState } from "./roomState";
import { chatDM, chatMessage, chatRoom, idsOf, ME, PEER_ID, placeholderMessage } from "./testing/roomFixtures";

const FOCUSED: RoomPushContext = { hasFocus: true, kickedNotice: "You were removed from this room" };
const AWAY: RoomPushContext = { ...FOCUSED, hasFocus: false };

function roomState(fields: Partial<OpenChatRoomState> = {}): OpenChatRoomState {
  return { ...initialRoomState("room-1", false, chatRoom(), null), loading: false, ...fields };
}

function dmState(fields: Partial<OpenChatRoomState> = {}): OpenChatRoomState {
  return { ...initialRoomState("dm-1", true, null, chatDM()), loading: false, ...fields };
}

const kinds = (effects: { kind: string }[]) => effects.map((effect) => effect.kind);

describe("which pushes reach the room", () => {
  it.each([
    { case: "another room", payload: { room_id: "room-2", message: chatMessage("x") } },
    { case: "no room id", payload: { message: chatMessage("x") } },
    { case: "a message without an id", payload: { room_id: "room-1", message: { content: "hi" } } },
    { case: "no message at all", payload: { room_id: "room-1" } },
  ])("ignores a new message for $case", ({ payload }) => {
    const state = roomState({ items: [chatMessage("a")] });
    const outcome = applyRoomPush(state, "open_chat.message_new", payload, FOCUSED);
    expect(outcome.state).toBe(state);
    expect(outcome.effects).toEqual([]);
  });
});

describe("a new message", () => {
  it.each([
    {
      case: "from someone else, window in front",
      sender: PEER_ID,
      context: FOCUSED,
      effects: ["peerTyping", "playReceived", "markRead"],
      tick: 0,
    },
    { case: "from someone else, window away", sender: PEER_ID, context: AWAY, effects: ["peerTyping"], tick: 0 },
    { case: "the user's own", sender: ME.member_id, context: FOCUSED, effects: ["markRead"], tick: 1 },
    {
      case: "from a blocked member",
      sender: "m-blocked",
      context: FOCUSED,
      effects: ["peerTyping", "markRead"],
      tick: 0,
    },
  ])("$case", ({ sender, context, effects, tick }) => {
    const state = roomState({
      items: [chatMessage("a"), placeholderMessage("pending_1")],
      blocked: new Set(["m-blocked"]),
    });
    const outcome = applyRoomPush(
      state,
      "open_chat.message_new",
      { room_id: "room-1", message: chatMessage("b", { sender_id: sender }) },
      context,
    );
    expect(idsOf(outcome.state.items)).toEqual(["a", "b", "pending_1"]);
    expect(kinds(outcome.effects)).toEqual(effects);
    expect(outcome.state.mineTick).toBe(tick);
    expect(outcome.state.items[1].blocked_sender === true).toBe(sender === "m-blocked");
  });

  it("plays nothing and raises nothing when the message was already there", () => {
    const state = roomState({ items: [chatMessage("mine", { sender_id: ME.member_id }), chatMessage("b")] });
    const own = applyRoomPush(state, "open_chat.message_new", { room_id: "room-1", message: state.items[0] }, FOCUSED);
    const other = applyRoomPush(
      state,
      "open_chat.message_new",
      { room_id: "room-1", message: state.items[1] },
      FOCUSED,
    );
    expect(own.state.mineTick).toBe(0);
    expect(kinds(other.effects)).not.toContain("playReceived");
  });
});

describe("the other room pushes", () => {
  const loaded = () => roomState({ items: [chatMessage("a"), chatMessage("b")] });

  it.each([
    {
      type: "open_chat.message_updated",
      payload: { message: chatMessage("a", { content: "edited" }) },
      check: (s: OpenChatRoomState) => expect(s.items[0].content).toBe("edited"),
    },
    {
      type: "open_chat.message_updated",
      payload: { message: chatMessage("elsewhere") },
      check: (s: OpenChatRoomState) => expect(idsOf(s.items)).toEqual(["a", "b"]),
    },
    {
      type: "open_chat.message_deleted",
      payload: { message_id: "a" },
      check: (s: OpenChatRoomState) => expect(idsOf(s.items)).toEqual(["b"]),
    },
    {
      type: "open_chat.reaction_updated",
      payload: { message_id: "b", reactions: [{ emoji: "👍", count: 1, user_ids: [PEER_ID] }] },
      check: (s: OpenChatRoomState) =>
        expect(s.items[1].reactions).toEqual([{ emoji: "👍", count: 1, user_ids: [PEER_ID] }]),
    },
    {
      type: "open_chat.reaction_updated",
      payload: { message_id: "b", reactions: "lots" },
      check: (s: OpenChatRoomState) => expect(s.items[1].reactions).toEqual([]),
    },
    {
      type: "open_chat.pins_changed",
      payload: { pinned: [chatMessage("a")] },
      check: (s: OpenChatRoomState) => expect(idsOf(s.pinned)).toEqual(["a"]),
    },
    {
      type: "open_chat.member_joined",
      payload: { member_count: 7 },
      check: (s: OpenChatRoomState) => expect(s.room?.member_count).toBe(7),
    },
    {
      type: "open_chat.member_left",
      payload: { member_count: "7" },
      check: (s: OpenChatRoomState) => expect(s.room?.member_count).toBe(2),
    },
    {
      type: "open_chat.room_updated",
      payload: { room: { id: "room-1", name: "Renamed" } },
      check: (s: OpenChatRoomState) => {
        expect(s.room?.name).toBe("Renamed");
        expect([s.room?.me, s.room?.is_member]).toEqual([ME, true]);
      },
    },
    {
      type: "open_chat.room_closed",
      payload: {},
      check: (s: OpenChatRoomState) => expect([s.room?.closed, s.closed]).toEqual([true, true]),
    },
    {
      type: "open_chat.kicked",
      payload: {},
      check: (s: OpenChatRoomState) => expect(s.removedNotice).toBe("You were removed from this room"),
    },
  ])("$type $payload", ({ type, payload, check }) => {
    check(applyRoomPush(loaded(), type, { room_id: "room-1", ...payload }, FOCUSED).state);
  });

  it("opens a closed room again", () => {
    const closed = roomState({ room: chatRoom({ closed: true }), closed: true });
    expect(applyRoomPush(closed, "open_chat.room_reopened", { room_id: "room-1" }, FOCUSED).state.closed).toBe(false);
  });

  it("closes the DM it is", () => {
    expect(applyRoomPush(dmState(), "open_chat.room_closed", { room_id: "dm-1" }, FOCUSED).state.closed).toBe(true);
  });

  it.each([
    { type: "open_chat.owner_changed", count: 1, effects: ["reloadRoomInfo"] },
    { type: "open_chat.member_updated", count: 50, effects: ["reloadNewest"] },
    // Past one page the reload would throw away what the user paged back to.
    { type: "open_chat.member_updated", count: 51, effects: [] },
  ])("$type with $count loaded asks for $effects", ({ type, count, effects }) => {
    const items = Array.from({ length: count }, (_, index) => chatMessage(`m${index}`));
    expect(kinds(applyRoomPush(roomState({ items }), type, { room_id: "room-1" }, FOCUSED).effects)).toEqual(effects);
  });
});

describe("the peer's typing", () => {
  it.each([
    {
      case: "the peer starts in a DM",
      state: dmState(),
      member: PEER_ID,
      typing: true,
      effects: [{ kind: "peerTyping", typing: true }],
    },
    {
      case: "the peer stops in a DM",
      state: dmState(),
      member: PEER_ID,
      typing: false,
      effects: [{ kind: "peerTyping", typing: false }],
    },
    { case: "the user's own echo", state: dmState(), member: ME.member_id, typing: true, effects: [] },
    { case: "a room", state: roomState(), member: PEER_ID, typing: true, effects: [] },
  ])("$case", ({ state, member, typing, effects }) => {
    const outcome = applyRoomPush(
      state,
      "open_chat.typing",
      { room_id: state.roomId, member_id: member, typing },
      FOCUSED,
    );
    expect(outcome.effects).toEqual(effects);
  });
});
