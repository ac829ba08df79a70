import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ConnectionStatus } from "../server/realtimeClient";
import { normalizeChannel, type Channel, type Message } from "../server/records";
import { RpcError, type PushFrame } from "../server/rpcCatalogue";
import { MemoryStorage } from "../server/testing/memoryStorage";
import { createConversation, TYPING_EXPIRY_MS, type Conversation } from "./conversationStore";
import { DELETED_SINCE_KEY_PREFIX } from "./deletionSync";
import type { ListMessage } from "./messageList";
import type { ListState } from "./messageListState";
import { FakeListServer, MemoryListCache } from "./testing/fakeListServer";
import { BOB, CHANNEL, ids, ME, msg, optimistic, range } from "./testing/messages";

const OTHER_CHANNEL = "c0000000-0000-4000-8000-000000000002";

function channelRecord(): Channel {
  const channel = normalizeChannel({
    id: CHANNEL,
    type: "direct",
    members: [
      { user_id: ME, last_read_at: "2026-01-01T00:00:00Z" },
      { user_id: BOB, last_read_at: "2026-01-01T00:00:05Z" },
      { user_id: "carol", last_read_at: null },
    ],
  });
  if (channel === null) throw new Error("fixture");
  return channel;
}

let server: FakeListServer;
let cache: MemoryListCache;
let storage: MemoryStorage;
let conversation: Conversation;

function list(): ListState {
  const state = conversation.store.get().channels[CHANNEL];
  if (state === undefined) throw new Error("channel not open");
  return state;
}

function setMessages(messages: ListMessage[], fields: Partial<ListState> = {}): void {
  conversation.store.set((current) => ({
    channels: { ...current.channels, [CHANNEL]: { ...list(), messages, ...fields } },
  }));
}

const push = (frame: PushFrame) => conversation.handleChatPush(CHANNEL, frame);
const newPush = (message: Message): PushFrame => ({ type: "message.new", payload: { message } });

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  server = new FakeListServer();
  cache = new MemoryListCache();
  storage = new MemoryStorage();
  conversation = createConversation({ rpc: server.rpc, cache, storage, userId: ME });
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe("opening a channel", () => {
  it("shows the cache page, then the server page, prunes the cache and marks the channel read", async () => {
    await cache.saveCachedMessages(range(61, 110));
    await cache.saveCachedMessages([msg(200)]);
    server.messages = range(1, 110).filter((message) => message.id !== "m0100");
    const release = server.hold("getMessages");
    const opened = conversation.openChannel(channelRecord());
    await vi.waitFor(() => expect(server.callsOf("getMessages")).toHaveLength(1));
    expect(list()).toMatchObject({ loading: true, hasMore: true, readMarks: { [BOB]: "2026-01-01T00:00:05.000Z" } });
    expect(list().messages).toHaveLength(50);
    expect(list().messages[0]?.id).toBe("m0062");
    await release();
    await opened;
    expect(list()).toMatchObject({ loading: false, initialLoaded: true, hasMore: true });
    expect(ids(list().messages)).toEqual(ids(range(60, 110).filter((message) => message.id !== "m0100")));
    expect(cache.deleted).toEqual(["m0100", "m0200"]);
    expect(server.callsOf("markAsRead")).toEqual([{ channel_id: CHANNEL }]);
  });

  it("keeps what was pushed or sent while the server page was awaited", async () => {
    server.messages = range(1, 10);
    const release = server.hold("getMessages");
    const opened = conversation.openChannel(channelRecord());
    await vi.waitFor(() => expect(server.callsOf("getMessages")).toHaveLength(1));
    push(newPush(msg(11)));
    conversation.addSentMessage(CHANNEL, msg(12, { sender_id: ME }));
    setMessages([...list().messages, optimistic("x", 13)]);
    await release();
    await opened;
    expect(ids(list().messages)).toEqual([...ids(range(1, 12)), "pending_x"]);
  });

  it("applies deletions from elsewhere to the cache page before the server page", async () => {
    await cache.saveCachedMessages(range(1, 5));
    storage.setItem(DELETED_SINCE_KEY_PREFIX + CHANNEL, "s1");
    server.script("getDeletedMessages", () => ({ message_ids: ["m0002", "m0004"], next_since: "s2", has_more: false }));
    server.messages = range(1, 5);
    const release = server.hold("getMessages");
    const opened = conversation.openChannel(channelRecord());
    await vi.waitFor(() => expect(server.callsOf("getMessages")).toHaveLength(1));
    expect(ids(list().messages)).toEqual(["m0001", "m0003", "m0005"]);
    expect(server.callsOf("getDeletedMessages")).toEqual([{ channel_id: CHANNEL, limit: 500, since: "s1" }]);
    expect(storage.getItem(DELETED_SINCE_KEY_PREFIX + CHANNEL)).toBe("s2");
    await release();
    await opened;
  });

  it("keeps the cache page when the server page fails, with hasMore from the cache", async () => {
    await cache.saveCachedMessages(range(1, 3));
    server.script("getMessages", () => {
      throw new Error("offline");
    });
    await conversation.openChannel(channelRecord());
    expect(list()).toMatchObject({ loading: false, initialLoaded: true, hasMore: false });
    expect(ids(list().messages)).toEqual(ids(range(1, 3)));
  });

  it("discards the first page when a jump started meanwhile", async () => {
    server.messages = range(1, 200);
    const release = server.hold("getMessages");
    const opened = conversation.openChannel(channelRecord());
    await vi.waitFor(() => expect(server.callsOf("getMessages")).toHaveLength(1));
    await conversation.loadJumpWindow(CHANNEL, "m0050");
    await release();
    await opened;
    expect(list()).toMatchObject({ hasNewer: true, detached: true, initialLoaded: true });
    expect(ids(list().messages)).toEqual(ids(range(25, 74)));
  });

  it("sets the pinned list and canPin, and drops an answer for a channel closed meanwhile", async () => {
    server.script("getPinnedMessages", () => ({ pinned: [msg(1)], can_pin: false }));
    await conversation.openChannel(channelRecord());
    expect(list()).toMatchObject({ pinnedMessages: [msg(1)], canPin: false });

    const release = server.hold("getPinnedMessages");
    const opened = conversation.openChannel(channelRecord());
    conversation.closeChannel(CHANNEL);
    await release();
    await opened;
    expect(conversation.store.get().channels).toEqual({});
  });
});

describe("older pages", () => {
  type Step = (params: Record<string, unknown>) => Message[];
  const newestFirst = (messages: Message[]) => ({ messages: [...messages].reverse() });
  it.each<[string, Step[], number, boolean, number]>([
    ["a full page keeps the history open", [() => range(51, 100)], 2, true, 150],
    ["a short page ends the history", [() => range(90, 100)], 1, false, 61],
    ["a page reaching the cursor ends it, the list unchanged", [() => range(95, 102)], 1, false, 50],
    ["an empty page ends it", [() => []], 1, false, 50],
  ])("%s", async (_, steps, requests, hasMore, length) => {
    server.messages = range(1, 150);
    await conversation.openChannel(channelRecord());
    for (const step of steps) {
      server.script("getMessages", (params) => newestFirst(step(params)));
      await conversation.loadOlder(CHANNEL);
    }
    await conversation.loadOlder(CHANNEL);
    expect(server.callsOf("getMessages").filter((params) => "before" in params)).toHaveLength(requests);
    expect(list()).toMatchObject({ hasMore, loadingOlder: false });
    expect(list().messages).toHaveLength(length);
  });

  it("never asks the same cursor twice in a row while a page is loading", async () => {
    server.messages = range(1, 150);
    await conversation.openChannel(channelRecord());
    const release = server.hold("getMessages");
    const first = conversation.loadOlder(CHANNEL);
    await conversation.loadOlder(CHANNEL);
    await release();
    await first;
    expect(server.callsOf("getMessages").filter((params) => "before" in params)).toEqual([
      { channel_id: CHANNEL, before: "m0101", limit: 50 },
    ]);
    expect(list().messages).toHaveLength(100);
  });
});

describe("a jump window", () => {
  beforeEach(async () => {
    server.messages = range(1, 200);
    await conversation.openChannel(channelRecord());
    await conversation.loadJumpWindow(CHANNEL, "m0050");
  });

  it("takes no pushed or sent message, which would hide everything between", () => {
    push(newPush(msg(201)));
    conversation.addSentMessage(CHANNEL, msg(202, { sender_id: ME }));
    expect(ids(list().messages)).toEqual(ids(range(25, 74)));
    expect(cache.rows.has("m0201")).toBe(true);
  });

  it("pages newer messages until the end, then is attached again", async () => {
    for (let page = 0; page < 3; page += 1) await conversation.loadNewer(CHANNEL);
    expect(list()).toMatchObject({ hasNewer: false, detached: false });
    expect(ids(list().messages)).toEqual(ids(range(25, 200)));
  });

  it("ends on a newer page of listed messages only", async () => {
    server.script("getMessages", () => ({ messages: [msg(74)] }));
    await conversation.loadNewer(CHANNEL);
    expect(list()).toMatchObject({ hasNewer: false, detached: false });
  });

  it("reloads the newest page, keeping optimistic items", async () => {
    setMessages([...list().messages, optimistic("x", 300)]);
    await conversation.reloadLatest(CHANNEL);
    expect(list()).toMatchObject({ hasNewer: false, detached: false, hasMore: true });
    expect(ids(list().messages)).toEqual([...ids(range(151, 200)), "pending_x"]);
  });

  it("is not touched by a reconnect", async () => {
    await conversation.resyncAfterReconnect(CHANNEL);
    expect(server.callsOf("getMessages").filter((params) => Object.keys(params).length === 2)).toHaveLength(1);
  });
});

describe("resync after a reconnect", () => {
  it.each([
    ["a few missed messages", 5, 1],
    ["60 missed messages, filled by an after page", 60, 2],
    ["500 missed messages, the most ten after pages can fill", 500, 11],
  ])("lists %s, in order and once each", async (_, missed, requests) => {
    server.messages = range(1, 50);
    await conversation.openChannel(channelRecord());
    setMessages([...list().messages, optimistic("x", 60)]);
    server.messages = range(1, 50 + missed);
    server.calls.length = 0;
    await conversation.resyncAfterReconnect(CHANNEL);
    expect(ids(list().messages)).toEqual([...ids(range(1, 50 + missed)), "pending_x"]);
    expect(server.callsOf("getMessages")).toHaveLength(requests);
    expect(server.callsOf("markAsRead")).toEqual([]);
  });

  it("reloads the newest page when ten after pages do not close the gap", async () => {
    server.messages = range(1, 50);
    await conversation.openChannel(channelRecord());
    server.messages = range(1, 700);
    await conversation.resyncAfterReconnect(CHANNEL);
    expect(ids(list().messages)).toEqual(ids(range(651, 700)));
    expect(list()).toMatchObject({ hasMore: true, hasNewer: false });
  });

  it("reloads the newest page when the server refuses the gap's cursor", async () => {
    server.messages = range(1, 50);
    await conversation.openChannel(channelRecord());
    server.messages = range(1, 120);
    server.script(
      "getMessages",
      (params) => ({ messages: server.page(params) }),
      () => {
        throw new RpcError({ code: 404, message: "message not found" });
      },
    );
    await conversation.resyncAfterReconnect(CHANNEL);
    expect(ids(list().messages)).toEqual(ids(range(71, 120)));
  });

  it("drops a listed message deleted meanwhile and takes edits", async () => {
    server.messages = range(1, 10);
    await conversation.openChannel(channelRecord());
    server.messages = [...range(1, 10).filter((message) => message.id !== "m0005"), msg(11)].map((message) =>
      message.id === "m0003" ? { ...message, content: "edited" } : message,
    );
    await conversation.resyncAfterReconnect(CHANNEL);
    expect(ids(list().messages)).toEqual(["m0001", "m0002", "m0003", "m0004", ...ids(range(6, 11))]);
    expect(list().messages[2]?.content).toBe("edited");
    expect(cache.deleted).toEqual(["m0005"]);
  });

  it("fills the gap from the message before a newest one deleted meanwhile, out of the cache as well", async () => {
    server.messages = range(1, 50);
    await conversation.openChannel(channelRecord());
    server.messages = [...range(1, 49), ...range(51, 110)];
    const paged = (params: Record<string, unknown>) => ({ messages: server.page(params) });
    server.script("getMessages", paged, () => {
      throw new RpcError({ code: 404, message: "message not found" });
    });
    server.script("getDeletedMessages", () => ({ message_ids: ["m0050"], next_since: "s9", has_more: false }));
    await conversation.resyncAfterReconnect(CHANNEL);
    expect(ids(list().messages)).toEqual(ids(server.messages));
    expect(server.callsOf("getMessages").at(-1)).toMatchObject({ after: "m0049" });
    expect(cache.deleted).toEqual(["m0050"]);
    expect(storage.getItem(DELETED_SINCE_KEY_PREFIX + CHANNEL)).toBe("s9");
  });

  it("leaves in the cache what a list replaced by the newest page only unloads", async () => {
    server.messages = range(1, 50);
    await conversation.openChannel(channelRecord());
    // m0030 is gone and the gap cannot be filled: the newest page replaces the list.
    server.messages = [...range(1, 29), ...range(31, 700)];
    await conversation.resyncAfterReconnect(CHANNEL);
    expect(ids(list().messages)).toEqual(ids(range(651, 700)));
    expect(cache.deleted).toEqual([]);
  });

  it("settles a text whose answer was lost by the stored copy the resync brings", async () => {
    server.messages = range(1, 5);
    await conversation.openChannel(channelRecord());
    setMessages([...list().messages, optimistic("x", 6)]);
    const stored = msg(7, { client_msg_id: "x", sender_id: ME });
    server.messages = [...range(1, 5), stored];
    await conversation.resyncAfterReconnect(CHANNEL);
    expect(ids(list().messages)).toEqual([...ids(range(1, 5)), "m0007"]);
  });

  it("leaves an empty list alone", async () => {
    await conversation.openChannel(channelRecord());
    server.messages = range(1, 3);
    await conversation.resyncAfterReconnect(CHANNEL);
    expect(list().messages).toEqual([]);
  });

  it("runs on a change to connected, never on the first report", () => {
    const listeners: ((status: ConnectionStatus) => void)[] = [];
    const onReconnect = vi.fn();
    conversation.watchReconnect((listener) => {
      listeners.push(listener);
      listener("connected");
      return () => {};
    }, onReconnect);
    const report = (status: ConnectionStatus) => listeners.forEach((listener) => listener(status));
    report("connected");
    expect(onReconnect).not.toHaveBeenCalled();
    report("disconnected");
    report("connecting");
    report("connected");
    expect(onReconnect).toHaveBeenCalledTimes(1);
  });
});

describe("pushes on the open list", () => {
  beforeEach(async () => {
    server.messages = range(1, 3);
    await conversation.openChannel(channelRecord());
  });

  it.each<[string, PushFrame, Partial<ListState>]>([
    [
      "message.deleted removes the message",
      { type: "message.deleted", payload: { message_id: "m0002", channel_id: CHANNEL } },
      {},
    ],
    [
      "message.updated replaces the message whole",
      { type: "message.updated", payload: { message: msg(2, { content: "edited" }) } },
      {},
    ],
    [
      "message.reaction replaces the reactions",
      {
        type: "message.reaction",
        payload: { channel_id: CHANNEL, message_id: "m0002", reactions: [{ emoji: "👍", count: 1, user_ids: [BOB] }] },
      },
      {},
    ],
    [
      "message.read sets another member's mark",
      {
        type: "message.read",
        payload: { channel_id: CHANNEL, user_id: BOB, last_read_at: "2026-01-02T00:00:00.000Z" },
      },
      { readMarks: { [BOB]: "2026-01-02T00:00:00.000Z" } },
    ],
    [
      "message.read of the user is not a mark",
      { type: "message.read", payload: { channel_id: CHANNEL, user_id: ME, last_read_at: "2026-01-02T00:00:00.000Z" } },
      { readMarks: { [BOB]: "2026-01-01T00:00:05.000Z" } },
    ],
    [
      "pinned.updated replaces the pinned list",
      { type: "pinned.updated", payload: { channel_id: CHANNEL, pinned: [msg(1)] } },
      { pinnedMessages: [msg(1)] },
    ],
  ])("%s", (_, frame, expected) => {
    push(frame);
    const second = list().messages.find((message) => message.id === "m0002");
    if (frame.type === "message.deleted") expect(second).toBeUndefined();
    if (frame.type === "message.updated") expect(second?.content).toBe("edited");
    if (frame.type === "message.reaction")
      expect(second?.reactions).toEqual([{ emoji: "👍", count: 1, user_ids: [BOB] }]);
    expect(list()).toMatchObject(expected);
  });

  it("ignores other channels' pushes except for the cache delete", () => {
    const before = list();
    push(newPush(msg(9, { channel_id: OTHER_CHANNEL })));
    push({ type: "message.deleted", payload: { message_id: "m0001", channel_id: OTHER_CHANNEL } });
    push({ type: "typing", payload: { channel_id: OTHER_CHANNEL, user_id: BOB, nickname: "Bob", is_typing: true } });
    expect(list()).toBe(before);
    expect(cache.deleted).toEqual(["m0001"]);
  });

  it("appends, caches and marks read a new message, and takes its echo once", () => {
    push(newPush(msg(4)));
    push(newPush(msg(4)));
    expect(ids(list().messages)).toEqual(ids(range(1, 4)));
    expect(cache.rows.has("m0004")).toBe(true);
    expect(server.callsOf("markAsRead")).toHaveLength(3);
  });

  it("keeps a pinned index inside the new list", () => {
    conversation.setPinnedMessages(CHANNEL, range(1, 3));
    conversation.store.set(() => ({ channels: { [CHANNEL]: { ...list(), pinnedIndex: 2 } } }));
    conversation.setPinnedMessages(CHANNEL, range(1, 3));
    expect(list().pinnedIndex).toBe(2);
    conversation.setPinnedMessages(CHANNEL, range(1, 2));
    expect(list().pinnedIndex).toBe(0);
  });
});

describe("typing entries", () => {
  const typing = (isTyping: boolean, userId = BOB): PushFrame => ({
    type: "typing",
    payload: { channel_id: CHANNEL, user_id: userId, nickname: "Bob", is_typing: isTyping },
  });

  beforeEach(async () => {
    await conversation.openChannel(channelRecord());
    vi.useFakeTimers();
  });

  it.each<[string, [number, PushFrame | null][], Record<string, string>]>([
    [
      "expire after five seconds without a renewal",
      [
        [0, typing(true)],
        [TYPING_EXPIRY_MS, null],
      ],
      {},
    ],
    [
      "a renewal at four seconds keeps the entry five more",
      [
        [0, typing(true)],
        [4_000, typing(true)],
        [4_999, null],
      ],
      { [BOB]: "Bob" },
    ],
    [
      "a renewed entry still expires",
      [
        [0, typing(true)],
        [4_000, typing(true)],
        [5_000, null],
      ],
      {},
    ],
    [
      "a stop removes it at once",
      [
        [0, typing(true)],
        [1, typing(false)],
      ],
      {},
    ],
    ["the user's own typing is no entry", [[0, typing(true, ME)]], {}],
  ])("%s", (_, steps, expected) => {
    for (const [wait, frame] of steps) {
      vi.advanceTimersByTime(wait);
      if (frame !== null) push(frame);
    }
    expect(list().typingUsers).toEqual(expected);
  });

  it("leaves no timer behind when the channel is closed", () => {
    push(typing(true));
    conversation.closeChannel(CHANNEL);
    expect(vi.getTimerCount()).toBe(0);
  });
});
