import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type Database from "better-sqlite3";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { CachedPendingSend } from "../server/localCache";
import type { Message, User } from "../server/records";
import { serveCacheDatabase } from "../server/testing/cacheDatabase";
import { FakeShell, installFakeShell } from "../shell/testing/fakeShell";
import {
  createPendingSendStore,
  pendingSendsSeams,
  pendingToRow,
  persistsChange,
  restoredItemOf,
  type PendingSend,
  type PendingSendStore,
} from "./pendingSends";
import { retryPendingText } from "./pendingSendsActions";
import { sendTextMessage, type ListedMessage, type TextSendContext } from "./textSend";

const ALICE = "u-alice";
const BOB = "u-bob";

function item(clientMsgId: string, fields: Partial<PendingSend> = {}): PendingSend {
  return {
    clientMsgId,
    channelId: "c1",
    senderId: ALICE,
    type: "file",
    status: "uploading",
    uploadProgress: 0,
    sources: [{ path: `/home/a/${clientMsgId}.pdf`, name: `${clientMsgId}.pdf`, size: 10, mime: "application/pdf" }],
    createdAt: "2026-01-01T10:00:00.000Z",
    canRetry: true,
    ...fields,
  };
}

function row(clientMsgId: string, fields: Partial<CachedPendingSend> = {}): CachedPendingSend {
  return {
    clientMsgId,
    channelId: "c1",
    senderId: ALICE,
    type: "image",
    status: "uploading",
    sources: [{ path: "/home/a/x.png", name: "x.png", size: 5, mime: "image/png" }],
    createdAt: "2026-01-01T10:00:00.000Z",
    ...fields,
  };
}

describe("pure rules", () => {
  it.each([
    ["caption wins", { caption: "look", localBlobUrl: "blob:1" }, "look"],
    ["a preview without caption shows no text", { previewThumbUrl: "data:image/jpeg;base64,AA" }, ""],
    [
      "no preview: the file names",
      {
        sources: [
          { name: "a.pdf", size: 1, mime: "application/pdf" },
          { name: "b.txt", size: 1, mime: "text/plain" },
        ],
      },
      "a.pdf, b.txt",
    ],
    ["an empty caption counts as none", { caption: "", sources: [{ name: "a.pdf", size: 1, mime: "" }] }, "a.pdf"],
  ])("a card's row text: %s", (_name, fields: Partial<PendingSend>, content) => {
    const shown = pendingToRow(item("p1", fields), null);
    expect(shown).toMatchObject({ id: "pending_p1", channel_id: "c1", content });
  });

  it.each([
    [{ uploadProgress: 0.5 }, false],
    [{ status: "sending" as const }, true],
    [{ error: "boom" }, true],
    [{ previewDataUrl: "data:," }, true],
    [{ previewSize: { width: 1, height: 1 } }, true],
    [{ uploadProgress: 0.95, status: "sending" as const }, true],
  ])("a change %j is written: %s", (partial, written) => {
    expect(persistsChange(partial)).toBe(written);
  });

  it.each([
    ["all paths known", row("p1"), { canRetry: true }],
    [
      "a source without a path",
      row("p1", { sources: [{ name: "x.png", size: 5, mime: "image/png" }] }),
      { canRetry: false },
    ],
    [
      "a stored preview becomes the thumbnail",
      row("p1", { previewDataUrl: "data:image/jpeg;base64,AA", previewWidth: 40, previewHeight: 30 }),
      {
        previewDataUrl: "data:image/jpeg;base64,AA",
        previewThumbUrl: "data:image/jpeg;base64,AA",
        previewSize: { width: 40, height: 30 },
      },
    ],
    ["a zero height drops the size", row("p1", { previewWidth: 40, previewHeight: 0 }), {}],
  ])("a restored row: %s", (_name, stored, expected: Partial<PendingSend>) => {
    const restored = restoredItemOf(stored);
    expect(restored).toMatchObject({ status: "failed", error: "interrupted", uploadProgress: 0, ...expected });
    expect(restored?.previewSize).toEqual(expected.previewSize);
  });

  it.each([
    ["sources not a list", row("p1", { sources: { name: "x" } })],
    ["a source without a size", row("p1", { sources: [{ name: "x" }] })],
    ["an unknown type", row("p1", { type: "sticker" })],
  ])("an unreadable row is not restored: %s", (_name, stored) => {
    expect(restoredItemOf(stored)).toBeNull();
  });
});

describe("the store in memory", () => {
  const memoryCache = () => ({
    savePendingMessage: vi.fn(() => Promise.resolve()),
    loadPendingMessages: vi.fn(() => Promise.resolve([])),
    deletePendingMessage: vi.fn(() => Promise.resolve()),
  });

  it("lists a channel's cards oldest first and notifies on each change", () => {
    const store = createPendingSendStore({ cache: memoryCache() });
    const changes = vi.fn();
    store.subscribePendingSends(changes);
    store.addPendingSend(item("late", { createdAt: "2026-01-01T10:00:02.000Z" }));
    store.addPendingSend(item("other", { channelId: "c2" }));
    store.addPendingSend(item("early", { createdAt: "2026-01-01T10:00:01.000Z" }));
    store.updatePendingSend("missing", { status: "failed" });
    expect(store.pendingSendsForChannel("c1").map((p) => p.clientMsgId)).toEqual(["early", "late"]);
    expect(changes).toHaveBeenCalledTimes(3);
  });

  it("revokes the card's local URLs and only a blob thumbnail on removal", () => {
    const revoked: string[] = [];
    const store = createPendingSendStore({ cache: memoryCache(), revokeObjectUrl: (url) => revoked.push(url) });
    store.addPendingSend(item("p1", { localBlobUrl: "blob:a", previewThumbUrl: "blob:b" }));
    store.addPendingSend(item("p2", { localBlobUrl: "blob:c", previewThumbUrl: "data:image/jpeg;base64,AA" }));
    store.removePendingSend("p1");
    store.removePendingSend("p2");
    expect(revoked).toEqual(["blob:a", "blob:b", "blob:c"]);
  });

  it("completes a held send from a pushed message carrying its id, once", () => {
    const store = createPendingSendStore({ cache: memoryCache() });
    const sent = vi.fn();
    store.onMessageSent(sent);
    store.addPendingSend(item("p1"));
    const stored = { id: "m1", channel_id: "c1", client_msg_id: "p1" } as Message;
    expect(store.completeFromPush({ ...stored, channel_id: "c2" })).toBe(false);
    expect(store.completeFromPush({ ...stored, client_msg_id: "other" })).toBe(false);
    expect(store.completeFromPush(stored)).toBe(true);
    expect(store.completeFromPush(stored)).toBe(false);
    expect(store.getPendingSend("p1")).toBeUndefined();
    expect(sent.mock.calls).toEqual([["c1", stored]]);
  });

  it("tells the sent listeners until they unsubscribe, past a failing one", () => {
    const store = createPendingSendStore({ cache: memoryCache() });
    vi.spyOn(console, "error").mockImplementation(() => {});
    const first = vi.fn(() => {
      throw new Error("listener");
    });
    const second = vi.fn();
    store.onMessageSent(first);
    const off = store.onMessageSent(second);
    const message = { id: "m1" } as Message;
    store.emitMessageSent("c1", message);
    off();
    store.emitMessageSent("c1", message);
    expect(first).toHaveBeenCalledTimes(2);
    expect(second).toHaveBeenCalledTimes(1);
  });

  it("restores nothing and deletes nothing while nobody is signed in", async () => {
    const cache = memoryCache();
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const seams = pendingSendsSeams(() => null, createPendingSendStore({ cache }));
    await seams.restorePendingSends(() => Promise.resolve());
    expect(cache.loadPendingMessages).not.toHaveBeenCalled();
    expect(cache.deletePendingMessage).not.toHaveBeenCalled();
  });
});

/** The bridge, where chosen commands wait for the test before they reach the database. */
class HoldingShell extends FakeShell {
  hold: ((cmd: string, args: Record<string, unknown>) => Promise<void> | undefined) | null = null;

  override invoke(cmd: string, args?: object): Promise<unknown> {
    const gate = this.hold?.(cmd, { ...args });
    return gate === undefined ? super.invoke(cmd, args) : gate.then(() => super.invoke(cmd, args));
  }
}

describe("the store over the real migrations in a file", () => {
  let dir: string;
  let sqlite: Database.Database | null = null;
  let shell: HoldingShell;
  let uninstall: () => void = () => {};
  let cache: typeof import("../server/localCache");

  async function openStore(): Promise<PendingSendStore> {
    closeDatabase();
    vi.resetModules();
    shell = new HoldingShell();
    sqlite = serveCacheDatabase(shell, join(dir, "halvoren.db"));
    uninstall = installFakeShell(shell);
    cache = await import("../server/localCache");
    await cache.openLocalCache();
    return createPendingSendStore({ cache, revokeObjectUrl: () => {} });
  }

  function closeDatabase(): void {
    uninstall();
    uninstall = () => {};
    sqlite?.close();
    sqlite = null;
  }

  const rows = () =>
    sqlite?.prepare("SELECT client_msg_id, sender_id, status, error, multipart_json FROM pending_messages").all();

  /** Holds the first insert, once it is on its way, until `release` is called. */
  async function holdFirstInsert(start: () => void): Promise<() => void> {
    let release = () => {};
    const gate = new Promise<void>((resolve) => (release = resolve));
    let held = false;
    shell.hold = (cmd, args) => {
      if (held || cmd !== "plugin:sql|execute" || !String(args.query).includes("INSERT")) return undefined;
      held = true;
      return gate;
    };
    start();
    await vi.waitFor(() => expect(held).toBe(true));
    return release;
  }

  beforeEach(() => {
    dir = mkdtempSync(join(tmpdir(), "halvoren-pending-"));
  });

  afterEach(() => {
    closeDatabase();
    rmSync(dir, { recursive: true, force: true });
    vi.restoreAllMocks();
  });

  it("writes an item's changes in the order made, even when the first write is slow", async () => {
    const store = await openStore();
    const release = await holdFirstInsert(() => store.addPendingSend(item("p1")));
    store.updatePendingSend("p1", { uploadProgress: 0.5 });
    store.setPendingMultipart("p1", { filePath: "uploads/p1.pdf", uploadId: "up-1" });
    store.updatePendingSend("p1", { status: "failed", error: "network" });
    release();
    await store.flushPersistence();
    expect(rows()).toEqual([
      {
        client_msg_id: "p1",
        sender_id: ALICE,
        status: "failed",
        error: "network",
        multipart_json: JSON.stringify({ filePath: "uploads/p1.pdf", uploadId: "up-1" }),
      },
    ]);
  });

  it.each([
    ["completed", (store: PendingSendStore) => store.completePendingSend("p1", "c1", { id: "m1" } as Message)],
    ["cancelled", (store: PendingSendStore) => store.removePendingSend("p1")],
  ])("writes no row back for an item %s while its first write was slow", async (_name, finish) => {
    const store = await openStore();
    const release = await holdFirstInsert(() => store.addPendingSend(item("p1")));
    store.updatePendingSend("p1", { status: "sending" });
    finish(store);
    store.persistPendingSend("p1");
    store.updatePendingSend("p1", { status: "failed" });
    store.setPendingMultipart("p1", { filePath: "x", uploadId: "y" });
    release();
    await store.flushPersistence();
    expect(rows()).toEqual([]);
  });

  it("writes an item again once it is added back after its removal", async () => {
    const store = await openStore();
    store.addPendingSend(item("p1"));
    store.removePendingSend("p1");
    store.addPendingSend(item("p1", { status: "failed" }));
    await store.flushPersistence();
    expect(rows()).toMatchObject([{ client_msg_id: "p1", status: "failed" }]);
  });

  it("restores the signed-in user's rows as failed, aborts their open uploads once and deletes other users' rows", async () => {
    const setup = await openStore();
    setup.addPendingSend(item("a-old", { createdAt: "2026-01-01T09:00:00.000Z", status: "sending" }));
    setup.addPendingSend(item("a-new", { createdAt: "2026-01-01T11:00:00.000Z" }));
    setup.setPendingMultipart("a-new", { filePath: "uploads/a.pdf", uploadId: "up-a" });
    setup.addPendingSend(item("b-1", { senderId: BOB }));
    setup.setPendingMultipart("b-1", { filePath: "uploads/b.pdf", uploadId: "up-b" });
    await setup.flushPersistence();

    // The next run: the same file, a fresh store.
    const store = createPendingSendStore({ cache });
    vi.spyOn(console, "info").mockImplementation(() => {});
    const aborted: unknown[] = [];
    const abort = (ref: unknown) => {
      aborted.push(ref);
      return Promise.reject(new Error("abort endpoint down"));
    };
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const changes = vi.fn();
    store.subscribePendingSends(changes);
    const seams = pendingSendsSeams(() => ALICE, store);
    await seams.restorePendingSends(abort);
    await seams.restorePendingSends(abort);
    await store.flushPersistence();

    expect(store.pendingSendsForChannel("c1")).toMatchObject([
      { clientMsgId: "a-old", status: "failed", error: "interrupted", canRetry: true },
      { clientMsgId: "a-new", status: "failed", error: "interrupted", canRetry: true },
    ]);
    expect(store.getPendingSend("b-1")).toBeUndefined();
    expect(changes).toHaveBeenCalledTimes(1);
    expect(aborted).toEqual([{ filePath: "uploads/a.pdf", uploadId: "up-a" }]);
    await vi.waitFor(() => expect(warn).toHaveBeenCalled());
    expect(rows()).toEqual([
      { client_msg_id: "a-old", sender_id: ALICE, status: "failed", error: "interrupted", multipart_json: null },
      { client_msg_id: "a-new", sender_id: ALICE, status: "failed", error: "interrupted", multipart_json: null },
    ]);
  });

  it("restores the readable rows when another cannot be parsed", async () => {
    const setup = await openStore();
    setup.addPendingSend(item("good"));
    setup.addPendingSend(item("broken"));
    await setup.flushPersistence();
    sqlite?.prepare("UPDATE pending_messages SET sources_json = '[{broken' WHERE client_msg_id = 'broken'").run();
    vi.spyOn(console, "info").mockImplementation(() => {});
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const store = createPendingSendStore({ cache });
    await store.restorePendingSends(ALICE, () => Promise.resolve());
    expect(store.pendingSendsForChannel("c1").map((p) => p.clientMsgId)).toEqual(["good"]);
    expect(error).toHaveBeenCalledWith("[DB] unreadable pending send row:", "broken");
  });

  it("logs a load that fails and changes nothing", async () => {
    const store = await openStore();
    store.addPendingSend(item("p1"));
    await store.flushPersistence();
    shell.handle("plugin:sql|select", () => {
      throw new Error("disk I/O error");
    });
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const abort = vi.fn(() => Promise.resolve());
    await store.restorePendingSends(ALICE, abort);
    expect(error).toHaveBeenCalledWith("[Upload] failed to load pending sends", expect.anything());
    expect(abort).not.toHaveBeenCalled();
    expect(rows()).toHaveLength(1);
  });
});

describe("texts on their way, over the real migrations in a file", () => {
  let dir: string;
  let sqlite: Database.Database | null = null;
  let uninstall: () => void = () => {};
  let cache: typeof import("../server/localCache");
  const alice = { id: ALICE, nickname: "Alice" } as User;

  beforeEach(async () => {
    dir = mkdtempSync(join(tmpdir(), "halvoren-pending-text-"));
    vi.resetModules();
    const shell = new FakeShell();
    sqlite = serveCacheDatabase(shell, join(dir, "halvoren.db"));
    uninstall = installFakeShell(shell);
    cache = await import("../server/localCache");
    await cache.openLocalCache();
    for (const level of ["info", "error"] as const) vi.spyOn(console, level).mockImplementation(() => {});
  });

  afterEach(() => {
    uninstall();
    sqlite?.close();
    sqlite = null;
    rmSync(dir, { recursive: true, force: true });
    vi.restoreAllMocks();
  });

  const rows = () => sqlite?.prepare("SELECT client_msg_id, type, status, error FROM pending_messages").all();

  function storedMessage(clientMsgId: string, content: string, fields: Partial<Message> = {}): Message {
    return {
      id: `m-${clientMsgId}`,
      channel_id: "c1",
      sender_id: ALICE,
      sender: alice,
      type: "text",
      content,
      attachments: [],
      metadata: null,
      reply_to_id: null,
      reply_to: null,
      reactions: [],
      is_starred: false,
      created_at: "2026-01-01T10:00:00.000Z",
      client_msg_id: clientMsgId,
      ...fields,
    };
  }

  /**
   * A server that keeps one message per client message id, as the real one
   * does; `answer` decides per call whether the caller hears back.
   */
  function idempotentServer(answer: (clientMsgId: string) => "answer" | "never" | "refuse") {
    const stored = new Map<string, Message>();
    const calls: string[] = [];
    const rpc = (_method: string, params?: unknown) => {
      const { client_msg_id: id, content } = params as { client_msg_id: string; content: string };
      calls.push(id);
      const how = answer(id);
      if (how === "refuse") return Promise.reject(new Error("Request timeout"));
      const message = stored.get(id) ?? storedMessage(id, content);
      stored.set(id, message);
      return how === "never" ? new Promise<never>(() => {}) : Promise.resolve(message);
    };
    return { stored, calls, rpc: rpc as TextSendContext["realtime"]["rpc"] };
  }

  function context(store: PendingSendStore, rpc: TextSendContext["realtime"]["rpc"], listed: ListedMessage[] = []) {
    const list = { messages: listed };
    const ctx: TextSendContext = {
      realtime: { rpc },
      user: alice,
      list: {
        openChannelId: () => "c1",
        editMessages: (edit) => {
          list.messages = [...edit(list.messages)];
        },
      },
      pending: store,
      saveMessage: () => Promise.resolve(),
      emitMessageSent: () => {},
      playSentSound: () => {},
      scrollToEnd: () => {},
    };
    return { ctx, list };
  }

  it("keeps a text in the cache until it is stored, and a restart brings the unanswered back as interrupted", async () => {
    const run = createPendingSendStore({ cache, revokeObjectUrl: () => {} });
    const server = idempotentServer((id) => (id === "held" ? "never" : id === "refused" ? "refuse" : "answer"));
    const { ctx } = context(run, server.rpc);
    const quoted = storedMessage("q", "the question", { id: "m-q", client_msg_id: undefined });
    void sendTextMessage(ctx, { channelId: "c1", text: "on its way", replyTo: quoted, clientMsgId: "held" });
    await sendTextMessage(ctx, { channelId: "c1", text: "answered", replyTo: null, clientMsgId: "answered" });
    await sendTextMessage(ctx, { channelId: "c1", text: "refused", replyTo: null, clientMsgId: "refused" });
    await run.flushPersistence();
    expect(rows()).toEqual([
      { client_msg_id: "held", type: "text", status: "sending", error: null },
      { client_msg_id: "refused", type: "text", status: "failed", error: "Request timeout" },
    ]);
    // The run shows its texts in the list itself: no card of its own for them.
    expect(run.pendingSendsForChannel("c1")).toEqual([]);

    // The program killed: the next run reads the same file with a fresh store.
    const next = createPendingSendStore({ cache, revokeObjectUrl: () => {} });
    await next.restorePendingSends(ALICE, () => Promise.resolve());
    const restored = next.pendingSendsForChannel("c1");
    expect(restored).toMatchObject([
      { clientMsgId: "held", type: "text", status: "failed", error: "interrupted", canRetry: true },
      { clientMsgId: "refused", type: "text", status: "failed", error: "interrupted", canRetry: true },
    ]);
    expect(restored[0]?.text?.content).toBe("on its way");
    expect(restored[0]?.text?.replyTo).toMatchObject({ id: "m-q", content: "the question" });
    expect(pendingToRow(restored[0], alice)).toMatchObject({
      id: "pending_held",
      type: "text",
      content: "on its way",
      pending: { clientMsgId: "held", status: "failed", error: "interrupted" },
    });
  });

  it.each([
    ["the first try never reached the server", false],
    ["the server stored the first try but its answer was lost", true],
  ])("a retry after a restart reuses the client message id: %s, stored and listed once", async (_name, reached) => {
    const run = createPendingSendStore({ cache, revokeObjectUrl: () => {} });
    const server = idempotentServer(() => "never");
    if (!reached) server.rpc = () => new Promise<never>(() => {});
    void sendTextMessage(context(run, server.rpc).ctx, {
      channelId: "c1",
      text: "hello",
      replyTo: null,
      clientMsgId: "k",
    });
    await run.flushPersistence();

    const next = createPendingSendStore({ cache, revokeObjectUrl: () => {} });
    await next.restorePendingSends(ALICE, () => Promise.resolve());
    const [restored] = next.pendingSendsForChannel("c1");
    const answering = idempotentServer(() => "answer");
    for (const [id, message] of server.stored) answering.stored.set(id, message);
    const { ctx, list } = context(next, answering.rpc);
    await retryPendingText(restored, next, ctx);
    await next.flushPersistence();

    expect(answering.calls).toEqual(["k"]);
    expect([...answering.stored.keys()]).toEqual(["k"]);
    expect(list.messages.map((m) => [m.id, m.content])).toEqual([["m-k", "hello"]]);
    expect(next.pendingSendsForChannel("c1")).toEqual([]);
    expect(rows()).toEqual([]);
  });

  it("settles the sends whose message the list shows stored, texts and cards, and nothing else", async () => {
    const store = createPendingSendStore({ cache, revokeObjectUrl: () => {} });
    const text = (clientMsgId: string): PendingSend =>
      item(clientMsgId, { type: "text", status: "sending", sources: [], text: { content: "hi", replyTo: null } });
    store.holdText(text("text-stored"));
    store.holdText(text("text-echo"));
    store.addPendingSend(item("card-stored", { status: "failed", error: "interrupted" }));
    store.addPendingSend(item("card-elsewhere", { status: "failed", error: "interrupted" }));
    store.settleListed([
      storedMessage("text-stored", "hi"),
      storedMessage("card-stored", ""),
      // The same id in another channel is not this send's message.
      storedMessage("card-elsewhere", "", { channel_id: "c2" }),
      // The list's own optimistic item is not a stored message.
      {
        ...storedMessage("text-echo", "hi"),
        id: "pending_text-echo",
        pending: { clientMsgId: "text-echo", status: "sending", uploadProgress: 0 },
      },
    ]);
    await store.flushPersistence();
    expect(store.pendingSendsForChannel("c1").map((p) => p.clientMsgId)).toEqual(["card-elsewhere"]);
    expect(
      rows()
        ?.map((r) => (r as { client_msg_id: string }).client_msg_id)
        .sort(),
    ).toEqual(["card-elsewhere", "text-echo"]);
  });
});
