/**
 * What the mounted view stands on: one conversation record per signed-in
 * user of a page, the open list as the send paths edit it (only while their
 * channel is open), and the display list with the file cards after the
 * messages.
 */
import { describe, expect, it, vi } from "vitest";

import { normalizeChannel, normalizeUser, type Channel, type User } from "../server/records";
import { conversationFor, displayList, isFileCard, openMessageList, type ConversationApp } from "./chatRuntime";
import type { PendingSend } from "./pendingSends";
import { MemoryStorage } from "../server/testing/memoryStorage";
import { FakeListServer, MemoryListCache } from "./testing/fakeListServer";
import { CHANNEL, ids, msg, optimistic, timeOf } from "./testing/messages";
import { optimisticText, sendTextMessage, type TextSendContext } from "./textSend";

interface Held {
  resolve(value: unknown): void;
  reject(error: Error): void;
}

function pageApp(): ConversationApp {
  return { services: { realtime: { rpc: new FakeListServer().rpc }, cache: new MemoryListCache() } };
}

const me = normalizeUser({ id: "u-me", nickname: "Me" }) as User;

function card(clientMsgId: string, fields: Partial<PendingSend> = {}): PendingSend {
  return {
    clientMsgId,
    channelId: CHANNEL,
    senderId: me.id,
    type: "file",
    status: "uploading",
    uploadProgress: 0.5,
    sources: [{ path: "/tmp/a.pdf", name: "a.pdf", size: 10, mime: "application/pdf" }],
    createdAt: "2026-01-01T00:10:00.000Z",
    canRetry: true,
    ...fields,
  };
}

describe("the page's conversation record", () => {
  it("is one per signed-in user of the page", () => {
    const app = pageApp();
    const storage = new MemoryStorage();
    const first = conversationFor(app, "u-1", storage);
    expect(conversationFor(app, "u-1", storage)).toBe(first);
    expect(conversationFor(app, "u-2", storage)).not.toBe(first);
    expect(conversationFor(pageApp(), "u-2", storage)).not.toBe(first);
  });
});

describe("the open list of the send paths", () => {
  it("edits the open channel's messages, and nothing once another channel is open", () => {
    const app = pageApp();
    const conversation = conversationFor(app, me.id, new MemoryStorage());
    conversation.store.set({
      channels: { [CHANNEL]: { ...emptyState(), messages: [msg(1)] } },
    });
    let open: string | null = CHANNEL;
    const list = openMessageList(conversation, () => open);
    list.editMessages((messages) => [...messages, optimisticText(me, CHANNEL, "hi", null, "k", timeOf(2))]);
    expect(ids(conversation.store.get().channels[CHANNEL].messages)).toEqual(["m0001", "pending_k"]);

    open = "another";
    list.editMessages(() => []);
    expect(conversation.store.get().channels[CHANNEL].messages).toHaveLength(2);
  });
});

describe("a text whose answer is lost while its stored copy comes by the resync", () => {
  it.each([
    ["the late answer", (answer: Held) => answer.resolve(msg(7, { client_msg_id: "k", sender_id: me.id }))],
    ["the send's timeout", (answer: Held) => answer.reject(new Error("RPC timeout: sendMessage"))],
  ])("is listed once, in the optimistic item's place, and %s changes nothing", async (_, settle) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const server = new FakeListServer();
    server.messages = [msg(1), msg(2)];
    const app: ConversationApp = { services: { realtime: { rpc: server.rpc }, cache: new MemoryListCache() } };
    const conversation = conversationFor(app, me.id, new MemoryStorage());
    await conversation.openChannel(normalizeChannel({ id: CHANNEL, type: "direct", members: [] }) as Channel);
    const held: Held[] = [];
    const ctx: TextSendContext = {
      realtime: {
        rpc: () => new Promise((resolve, reject) => held.push({ resolve, reject })),
      } as TextSendContext["realtime"],
      user: me,
      list: openMessageList(conversation, () => CHANNEL),
      pending: { holdText: () => {}, failText: () => {}, releaseText: () => {} },
      saveMessage: () => Promise.resolve(),
      emitMessageSent: () => {},
      playSentSound: () => {},
      scrollToEnd: () => {},
      now: () => timeOf(5),
    };
    const sent = sendTextMessage(ctx, { channelId: CHANNEL, text: "hi", replyTo: null, clientMsgId: "k" });
    const messages = () => conversation.store.get().channels[CHANNEL].messages;
    expect(ids(messages())).toEqual(["m0001", "m0002", "pending_k"]);

    server.messages = [msg(1), msg(2), msg(7, { client_msg_id: "k", sender_id: me.id })];
    await conversation.resyncAfterReconnect(CHANNEL);
    expect(ids(messages())).toEqual(["m0001", "m0002", "m0007"]);
    const settled = messages();
    const answer = held[0];
    if (answer !== undefined) settle(answer);
    await sent;
    expect(messages()).toBe(settled);
    vi.restoreAllMocks();
  });
});

describe("the display list", () => {
  it("is the messages followed by the channel's file cards as rows", () => {
    const messages = [msg(1), optimistic("t", 2)];
    expect(displayList(messages, [], me)).toBe(messages);
    const shown = displayList(messages, [card("f1"), card("f2", { caption: "two" })], me);
    expect(ids(shown)).toEqual(["m0001", "pending_t", "pending_f1", "pending_f2"]);
    expect(shown[2]).toMatchObject({ content: "a.pdf", sender: me, attachments: [], reactions: [] });
    expect(shown[3].content).toBe("two");
  });

  it("tells a file card from an optimistic text by its client message id", () => {
    const cards = [card("f1")];
    const rows = displayList([optimistic("t", 2)], cards, me);
    expect(isFileCard(rows[1], cards)?.clientMsgId).toBe("f1");
    expect(isFileCard(rows[0], cards)).toBeNull();
  });
});

function emptyState() {
  return {
    channelId: CHANNEL,
    messages: [],
    loading: false,
    initialLoaded: true,
    loadingOlder: false,
    loadingNewer: false,
    hasMore: true,
    hasNewer: false,
    detached: false,
    loadGeneration: 1,
    olderCursor: null,
    stuckCount: 0,
    readMarks: {},
    typingUsers: {},
    pinnedMessages: [],
    pinnedIndex: 0,
    canPin: true,
  };
}
