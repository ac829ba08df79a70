// What each open-chat push does to the room on screen. Pure: the state in,
// the state out and the effects the controller carries out (sounds,
// reloads, the peer's typing timer).
import { normalizeOpenChatMessage, normalizeOpenChatRoom } from "../server/featureRecords";
import { readList, readOptionalText } from "../server/jsonRead";
import { normalizeReaction } from "../server/records";
import {
  markIfBlocked,
  mergeMessage,
  removeMessage,
  storedCount,
  updateMessage,
  OPEN_CHAT_PAGE_SIZE,
} from "./roomMessages";
import { withClosed, type OpenChatRoomState } from "./roomState";

export interface RoomPushContext {
  /** The document has focus: the user sees what arrives. */
  hasFocus: boolean;
  kickedNotice: string;
}

export type RoomPushEffect =
  | { kind: "peerTyping"; typing: boolean }
  | { kind: "playReceived" }
  | { kind: "markRead" }
  | { kind: "reloadRoomInfo" }
  | { kind: "reloadNewest" };

export interface RoomPushOutcome {
  state: OpenChatRoomState;
  effects: RoomPushEffect[];
}

type Payload = Record<string, unknown>;
type PushRule = (state: OpenChatRoomState, payload: Payload, context: RoomPushContext) => RoomPushOutcome;

const unchanged = (state: OpenChatRoomState): RoomPushOutcome => ({ state, effects: [] });

function arrivedMessage(state: OpenChatRoomState, payload: Payload, context: RoomPushContext): RoomPushOutcome {
  const message = normalizeOpenChatMessage(payload.message);
  if (message === null) return unchanged(state);
  const own = state.me !== null && message.sender_id === state.me.member_id;
  const blocked = state.blocked.has(message.sender_id);
  const shown = markIfBlocked(message, state.blocked);
  const { items, added } = mergeMessage(state.items, shown);
  const effects: RoomPushEffect[] = [];
  if (!own) effects.push({ kind: "peerTyping", typing: false });
  if (added && !own && !blocked && context.hasFocus) effects.push({ kind: "playReceived" });
  if (context.hasFocus) effects.push({ kind: "markRead" });
  return { state: { ...state, items, mineTick: added && own ? state.mineTick + 1 : state.mineTick }, effects };
}

function updatedMessage(state: OpenChatRoomState, payload: Payload): RoomPushOutcome {
  const message = normalizeOpenChatMessage(payload.message);
  if (message === null || !state.items.some((item) => item.id === message.id)) return unchanged(state);
  return {
    state: { ...state, items: mergeMessage(state.items, markIfBlocked(message, state.blocked)).items },
    effects: [],
  };
}

function memberCount(state: OpenChatRoomState, payload: Payload): RoomPushOutcome {
  const count = payload.member_count;
  if (typeof count !== "number" || !Number.isFinite(count) || state.room === null) return unchanged(state);
  return { state: { ...state, room: { ...state.room, member_count: count } }, effects: [] };
}

const RULES = new Map<string, PushRule>(
  Object.entries({
    "open_chat.typing": (state, payload) => {
      if (!state.isDM || payload.member_id === state.me?.member_id) return unchanged(state);
      return { state, effects: [{ kind: "peerTyping", typing: payload.typing === true }] };
    },
    "open_chat.message_new": arrivedMessage,
    "open_chat.message_updated": updatedMessage,
    "open_chat.message_deleted": (state, payload) => {
      const id = readOptionalText(payload.message_id);
      if (id === undefined) return unchanged(state);
      return { state: { ...state, items: removeMessage(state.items, id) }, effects: [] };
    },
    "open_chat.reaction_updated": (state, payload) => {
      const id = readOptionalText(payload.message_id);
      if (id === undefined) return unchanged(state);
      const reactions = readList(payload.reactions, normalizeReaction);
      return { state: { ...state, items: updateMessage(state.items, id, (m) => ({ ...m, reactions })) }, effects: [] };
    },
    "open_chat.pins_changed": (state, payload) => {
      if (!Array.isArray(payload.pinned)) return unchanged(state);
      return { state: { ...state, pinned: readList(payload.pinned, normalizeOpenChatMessage) }, effects: [] };
    },
    "open_chat.member_joined": memberCount,
    "open_chat.member_left": memberCount,
    "open_chat.owner_changed": (state) => ({ state, effects: [{ kind: "reloadRoomInfo" }] }),
    "open_chat.member_updated": (state) =>
      storedCount(state.items) <= OPEN_CHAT_PAGE_SIZE
        ? { state, effects: [{ kind: "reloadNewest" }] }
        : unchanged(state),
    "open_chat.room_updated": (state, payload) => {
      const pushed = normalizeOpenChatRoom(payload.room);
      if (pushed === null) return unchanged(state);
      const raw = payload.room as Payload;
      const room = {
        ...pushed,
        me: pushed.me ?? state.room?.me ?? null,
        is_member: typeof raw.is_member === "boolean" ? pushed.is_member : (state.room?.is_member ?? pushed.is_member),
      };
      return { state: withClosed({ ...state, room }), effects: [] };
    },
    "open_chat.room_closed": (state) => ({
      state: withClosed({
        ...state,
        room: state.room === null ? null : { ...state.room, closed: true },
        dm: state.dm === null ? null : { ...state.dm, closed: true },
      }),
      effects: [],
    }),
    "open_chat.room_reopened": (state) => ({
      state: withClosed({ ...state, room: state.room === null ? null : { ...state.room, closed: false } }),
      effects: [],
    }),
    "open_chat.kicked": (state, _payload, context) => ({
      state: { ...state, removedNotice: context.kickedNotice },
      effects: [],
    }),
  } satisfies Record<string, PushRule>),
);

/** Pushes for other rooms, without a room id, or of another kind leave the state as it is. */
export function applyRoomPush(
  state: OpenChatRoomState,
  type: string,
  payload: Payload,
  context: RoomPushContext,
): RoomPushOutcome {
  const rule = RULES.get(type);
  if (rule === undefined || payload.room_id !== state.roomId) return unchanged(state);
  return rule(state, payload, context);
}
