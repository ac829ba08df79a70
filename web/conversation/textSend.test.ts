import { afterEach, describe, expect, it, vi } from "vitest";
import type { Message, User } from "../server/records";
import {
  createSendBusyStore,
  markTextFailed,
  optimisticText,
  reconcileEcho,
  reconcileStored,
  retryTextMessage,
  sendComposerText,
  sendTextMessage,
  type ListedMessage,
  type OpenMessageList,
  type TextSendContext,
} from "./textSend";

const alice = { id: "u-alice", nickname: "Alice" } as User;

function stored(id: string, fields: Partial<Message> = {}): Message {
  return {
    id,
    channel_id: "c1",
    sender_id: alice.id,
    sender: alice,
    type: "text",
    content: `text ${id}`,
    attachments: [],
    metadata: null,
    reply_to_id: null,
    reply_to: null,
    reactions: [],
    is_starred: false,
    created_at: "2026-01-01T10:00:00.000Z",
    ...fields,
  };
}

const echo = (cid: string, text = "hi"): ListedMessage =>
  optimisticText(alice, "c1", text, null, cid, "2026-01-01T10:00:05.000Z");
const ids = (messages: readonly ListedMessage[]) => messages.map((m) => m.id);

describe("reconciliation", () => {
  it.each([
    ["the answer replaces the echo in place", [stored("a"), echo("k"), stored("b")], ["a", "m1", "b"]],
    ["the push came first: the echo goes", [stored("a"), echo("k"), stored("m1")], ["a", "m1"]],
    ["no echo (retry removed it elsewhere): appended", [stored("a")], ["a", "m1"]],
    ["no echo, already listed: unchanged", [stored("m1"), stored("a")], ["m1", "a"]],
    ["another send's echo is left alone", [echo("other"), echo("k")], ["pending_other", "m1"]],
  ])("the stored answer: %s", (_name, before, after) => {
    expect(ids(reconcileStored(before, "k", stored("m1", { client_msg_id: "k" })))).toEqual(after);
  });

  it.each([
    ["its own echo is completed in place", stored("m1", { client_msg_id: "k" }), ["a", "m1", "b"]],
    ["without a client id: untouched", stored("m1"), ["a", "pending_k", "b"]],
    ["another id: untouched", stored("m1", { client_msg_id: "x" }), ["a", "pending_k", "b"]],
    ["another channel: untouched", stored("m1", { client_msg_id: "k", channel_id: "c2" }), ["a", "pending_k", "b"]],
  ])("a pushed message: %s", (_name, pushed, after) => {
    expect(ids(reconcileEcho([stored("a"), echo("k"), stored("b")], pushed))).toEqual(after);
  });

  it("marks the echo failed with the error and keeps its text; a missing echo is not invented", () => {
    const before = [echo("k", "hello")];
    const after = markTextFailed(before, "k", "timeout");
    expect(after[0]).toMatchObject({
      content: "hello",
      pending: { clientMsgId: "k", status: "failed", error: "timeout" },
    });
    expect(markTextFailed(before, "x", "timeout")).toBe(before);
  });
});

/** The open list as the conversation keeps it: one channel's messages at a time. */
class ListStandIn implements OpenMessageList {
  open: string | null = "c1";
  readonly byChannel = new Map<string, readonly ListedMessage[]>();
  openChannelId = () => this.open;
  editMessages = (edit: (messages: readonly ListedMessage[]) => readonly ListedMessage[]) => {
    if (this.open !== null) this.byChannel.set(this.open, edit(this.byChannel.get(this.open) ?? []));
  };
  of(channelId: string) {
    return this.byChannel.get(channelId) ?? [];
  }
}

interface Answer {
  resolve(value: unknown): void;
  reject(error: Error): void;
}

/** A server whose answers the test gives one by one. */
function scriptedRealtime() {
  const calls: { method: string; params: unknown; answer: Answer }[] = [];
  const realtime = {
    rpc: (method: string, params?: unknown) =>
      new Promise<unknown>((resolve, reject) => {
        calls.push({ method, params, answer: { resolve, reject } });
      }),
  } as TextSendContext["realtime"];
  return { realtime, calls };
}

function context(list: ListStandIn) {
  const server = scriptedRealtime();
  const sent: [string, Message][] = [];
  const saved: Message[] = [];
  const ctx: TextSendContext = {
    realtime: server.realtime,
    user: alice,
    list,
    pending: { holdText: () => {}, failText: () => {}, releaseText: () => {} },
    saveMessage: (message) => {
      saved.push(message);
      return Promise.resolve();
    },
    emitMessageSent: (channelId, message) => sent.push([channelId, message]),
    playSentSound: () => {},
    scrollToEnd: () => {},
  };
  return { ctx, calls: server.calls, sent, saved };
}

describe("sending a text", () => {
  afterEach(() => {
    vi.restoreAllMocks();
  });

  it("shows the echo at once, sends the text with its id and reply, and replaces the echo by the answer", async () => {
    const list = new ListStandIn();
    const { ctx, calls, sent, saved } = context(list);
    const quoted = stored("q");
    const done = sendTextMessage(ctx, { channelId: "c1", text: "hi", replyTo: quoted, clientMsgId: "k" });
    expect(list.of("c1")).toMatchObject([{ id: "pending_k", reply_to_id: "q", pending: { status: "sending" } }]);
    expect(calls.map((c) => [c.method, c.params])).toEqual([
      ["sendMessage", { channel_id: "c1", type: "text", content: "hi", client_msg_id: "k", reply_to_id: "q" }],
    ]);
    calls[0]?.answer.resolve(stored("m1", { content: "hi", client_msg_id: "k" }));
    await done;
    expect(ids(list.of("c1"))).toEqual(["m1"]);
    expect(saved.map((m) => m.id)).toEqual(["m1"]);
    expect(sent.map(([channel, m]) => [channel, m.id])).toEqual([["c1", "m1"]]);
  });

  it("leaves the channel opened meanwhile alone when the answer comes, and still reports the send", async () => {
    const list = new ListStandIn();
    const { ctx, calls, sent } = context(list);
    const done = sendTextMessage(ctx, { channelId: "c1", text: "hi", replyTo: null, clientMsgId: "k" });
    list.open = "c2";
    list.byChannel.set("c2", [stored("other", { channel_id: "c2" })]);
    calls[0]?.answer.resolve(stored("m1", { client_msg_id: "k" }));
    await done;
    expect(ids(list.of("c2"))).toEqual(["other"]);
    expect(sent.map(([channel]) => channel)).toEqual(["c1"]);
  });

  it.each([
    ["a refusal", (c: Answer) => c.reject(new Error("Request timeout")), "Request timeout"],
    ["an answer without a message", (c: Answer) => c.resolve({}), "the server's answer carries no message"],
  ])("marks the echo failed on %s; a retry sends under the same id and lists it once", async (_name, fail, error) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const list = new ListStandIn();
    list.byChannel.set("c1", [stored("a")]);
    const { ctx, calls, sent } = context(list);
    const first = sendTextMessage(ctx, { channelId: "c1", text: "hi", replyTo: null, clientMsgId: "k" });
    const firstCall = calls[0];
    if (firstCall !== undefined) fail(firstCall.answer);
    await first;
    const failed = list.of("c1")[1];
    expect(failed).toMatchObject({ id: "pending_k", content: "hi", pending: { status: "failed", error } });
    expect(sent).toEqual([]);

    list.byChannel.set("c1", [...list.of("c1"), stored("b")]);
    const retry = retryTextMessage(ctx, failed);
    expect(ids(list.of("c1"))).toEqual(["a", "b", "pending_k"]);
    expect(calls[1]?.params).toMatchObject({ client_msg_id: "k", content: "hi" });
    calls[1]?.answer.resolve(stored("m1", { client_msg_id: "k" }));
    await retry;
    expect(ids(list.of("c1"))).toEqual(["a", "b", "m1"]);
  });
});

describe("the composer's send", () => {
  function composer(text: string) {
    const events: string[] = [];
    return {
      events,
      side: {
        text: () => text,
        stopTyping: () => events.push("stopTyping"),
        clear: () => events.push("clear"),
        takeReplyTarget: () => {
          events.push("takeReply");
          return null;
        },
        focusLater: () => events.push("focus"),
      },
    };
  }

  it("ignores blank text", async () => {
    const list = new ListStandIn();
    const { ctx, calls } = context(list);
    const { side, events } = composer("  \n ");
    await sendComposerText(ctx, "c1", side, createSendBusyStore());
    expect(calls).toEqual([]);
    expect(events).toEqual([]);
  });

  it("sends the trimmed text under a new id, busy until the answer, then focuses the field again", async () => {
    const list = new ListStandIn();
    const { ctx, calls } = context(list);
    const busy = createSendBusyStore();
    const { side, events } = composer("  hello  ");
    const done = sendComposerText(ctx, "c1", side, busy, () => "new-id");
    expect(busy.get().busy).toBe(true);
    expect(events).toEqual(["stopTyping", "clear", "takeReply"]);
    expect(calls[0]?.params).toMatchObject({ content: "hello", client_msg_id: "new-id" });
    calls[0]?.answer.resolve(stored("m1", { client_msg_id: "new-id" }));
    await done;
    expect(busy.get().busy).toBe(false);
    expect(events.at(-1)).toBe("focus");
  });
});
