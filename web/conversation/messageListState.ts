// The state of one open channel's list, and what each server push does to
// it. Side effects of a push (cache writes, read marks sent, typing timers)
// belong to the conversation store.
import { readId, readText, readTime, readTrue } from "../server/jsonRead";
import { normalizeMessage, normalizeReaction, type Channel, type Message } from "../server/records";
import type { PushFrame } from "../server/rpcCatalogue";
import { addArrived, type ListMessage } from "./messageList";

export interface ListState {
  channelId: string;
  messages: ListMessage[];
  loading: boolean;
  initialLoaded: boolean;
  loadingOlder: boolean;
  loadingNewer: boolean;
  hasMore: boolean;
  /** Newer messages than the loaded ones may exist (a jump window). */
  hasNewer: boolean;
  /** The list shows a window away from the newest page. */
  detached: boolean;
  /** Numbers the first load and the jump loads; a stale first load discards its page. */
  loadGeneration: number;
  /** The `before` id last asked for. */
  olderCursor: string | null;
  /** Older pages in a row that brought nothing new. */
  stuckCount: number;
  /** `last_read_at` of every other member. */
  readMarks: Readonly<Record<string, string>>;
  /** Members typing now: user id -> nickname. */
  typingUsers: Readonly<Record<string, string>>;
  pinnedMessages: Message[];
  pinnedIndex: number;
  canPin: boolean;
}

export function initialListState(channel: Channel, userId: string): ListState {
  const readMarks: Record<string, string> = {};
  for (const member of channel.members)
    if (member.user_id !== userId && member.last_read_at !== null) readMarks[member.user_id] = member.last_read_at;
  return {
    channelId: channel.id,
    messages: [],
    loading: false,
    initialLoaded: false,
    loadingOlder: false,
    loadingNewer: false,
    hasMore: true,
    hasNewer: false,
    detached: false,
    loadGeneration: 0,
    olderCursor: null,
    stuckCount: 0,
    readMarks,
    typingUsers: {},
    pinnedMessages: [],
    pinnedIndex: 0,
    canPin: true,
  };
}

/** Replaces the pinned list; the shown index goes back to the first when it falls outside. */
export function withPinned(state: ListState, pinned: Message[]): ListState {
  const pinnedIndex = state.pinnedIndex < pinned.length ? state.pinnedIndex : 0;
  return { ...state, pinnedMessages: pinned, pinnedIndex };
}

export function readMessages(raw: unknown): Message[] {
  if (!Array.isArray(raw)) return [];
  const messages: Message[] = [];
  for (const item of raw) {
    const message = normalizeMessage(item);
    if (message === null) console.warn("[MSG] unreadable message skipped");
    else messages.push(message);
  }
  return messages;
}

function withoutKey(record: Readonly<Record<string, string>>, key: string): Readonly<Record<string, string>> {
  if (!(key in record)) return record;
  const next = { ...record };
  delete next[key];
  return next;
}

export function withTyping(state: ListState, userId: string, nickname: string | null): ListState {
  if (nickname === null) {
    const typingUsers = withoutKey(state.typingUsers, userId);
    return typingUsers === state.typingUsers ? state : { ...state, typingUsers };
  }
  if (state.typingUsers[userId] === nickname) return state;
  return { ...state, typingUsers: { ...state.typingUsers, [userId]: nickname } };
}

/** The channel a push is about, when it names one. */
export function pushChannelId(frame: PushFrame): string | null {
  const payload: Record<string, unknown> = frame.payload;
  if (frame.type === "message.new" || frame.type === "message.updated") {
    const message = payload.message;
    return typeof message === "object" && message !== null
      ? readId((message as Record<string, unknown>).channel_id)
      : null;
  }
  return readId(payload.channel_id);
}

/**
 * The list after a push for its channel (the caller has checked the
 * channel). Typing is left to the caller, which owns the expiry timers.
 */
export function applyListPush(state: ListState, frame: PushFrame, userId: string): ListState {
  switch (frame.type) {
    case "message.new": {
      const message = normalizeMessage(frame.payload.message);
      if (message === null) return state;
      const messages = addArrived(state.messages, message, state.hasNewer);
      return messages === state.messages ? state : { ...state, messages };
    }
    case "message.deleted": {
      const id = readId(frame.payload.message_id);
      if (id === null || !state.messages.some((item) => item.id === id)) return state;
      return { ...state, messages: state.messages.filter((item) => item.id !== id) };
    }
    case "message.updated": {
      const message = normalizeMessage(frame.payload.message);
      if (message === null || !state.messages.some((item) => item.id === message.id)) return state;
      return { ...state, messages: state.messages.map((item) => (item.id === message.id ? message : item)) };
    }
    case "message.read": {
      const reader = readId(frame.payload.user_id);
      const at = readTime(frame.payload.last_read_at);
      if (reader === null || reader === userId || at === "") return state;
      return { ...state, readMarks: { ...state.readMarks, [reader]: at } };
    }
    case "message.reaction": {
      const id = readId(frame.payload.message_id);
      const raw: unknown = frame.payload.reactions;
      if (id === null || !Array.isArray(raw)) return state;
      const reactions = raw.map(normalizeReaction).filter((reaction) => reaction !== null);
      if (!state.messages.some((item) => item.id === id)) return state;
      return { ...state, messages: state.messages.map((item) => (item.id === id ? { ...item, reactions } : item)) };
    }
    case "pinned.updated":
      return withPinned(state, readMessages(frame.payload.pinned));
    default:
      return state;
  }
}

/** A typing push as (user, nickname or null for stopped), or null when it is not for another user. */
export function readTypingPush(
  frame: PushFrame<"typing">,
  userId: string,
): { userId: string; nickname: string | null } | null {
  const typist = readId(frame.payload.user_id);
  if (typist === null || typist === userId) return null;
  return { userId: typist, nickname: readTrue(frame.payload.is_typing) ? readText(frame.payload.nickname) : null };
}
