// The file send over the front-end's store and text road: the card the user
// sees, its end when the server stores the message, and what each failure
// leaves behind.
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { initTranslator } from "../appearance/i18n";
import type { CachedPendingSend } from "../server/localCache";
import type { Message, User } from "../server/records";
import type { SendMessageParams } from "../server/rpcCatalogue";
import {
  createFileSendDeps,
  fileItemOfRebuilt,
  pendingPatchOf,
  pendingSendOf,
  pendingSinkOver,
  retrySendFilesWith,
} from "./fileSendDeps";
import { createPendingSendStore, type PendingSendStore } from "./pendingSends";
import { createSendBusyStore, type TextSendContext } from "./textSend";
import type { UploadRoads } from "./uploadFile";
import { sendFiles, type PendingFileSend } from "./uploadPipeline";
import type { FileItem } from "./uploadRules";

const ME: User = { id: "u-me", nickname: "Me" } as User;

function memoryStore(): { store: PendingSendStore; rows: Map<string, CachedPendingSend> } {
  const rows = new Map<string, CachedPendingSend>();
  const store = createPendingSendStore({
    cache: {
      savePendingMessage: (row) => {
        rows.set(row.clientMsgId, row);
        return Promise.resolve();
      },
      loadPendingMessages: () => Promise.resolve([...rows.values()]),
      deletePendingMessage: (id) => {
        rows.delete(id);
        return Promise.resolve();
      },
    },
    revokeObjectUrl: () => {},
  });
  return { store, rows };
}

function harness(answer: (params: SendMessageParams) => Promise<unknown>, save = () => Promise.resolve()) {
  const { store, rows } = memoryStore();
  const busy = createSendBusyStore();
  const busyLog: boolean[] = [];
  busy.subscribe(() => busyLog.push(busy.get().busy));
  const sent: [string, Message][] = [];
  store.onMessageSent((channelId, message) => sent.push([channelId, message]));
  const saved: Message[] = [];
  const alerts: string[] = [];
  const seen: { status: string; progress: number }[] = [];
  store.subscribePendingSends(() => {
    for (const item of store.state.get().pendingSends.values())
      seen.push({ status: item.status, progress: item.uploadProgress });
  });
  const textSend: TextSendContext = {
    realtime: { rpc: vi.fn((_method: string, params: unknown) => answer(params as SendMessageParams)) as never },
    user: ME,
    list: { openChannelId: () => "ch1", editMessages: () => {} },
    pending: { holdText: () => {}, failText: () => {}, releaseText: () => {} },
    saveMessage: (message) => {
      saved.push(message);
      return save();
    },
    emitMessageSent: () => {},
    playSentSound: () => {},
    scrollToEnd: () => {},
  };
  const roads: UploadRoads = {
    direct: (_source, options) => {
      options.onProgress?.(0.5);
      return Promise.resolve({ path: `ch1/${options.filename}`, mimeType: "application/pdf" });
    },
    presigned: (_source, filename) => Promise.resolve({ path: `ch1/${filename}` }),
  };
  const deps = {
    ...createFileSendDeps({ channelId: "ch1", textSend, busy, store, alert: (text) => alerts.push(text) }),
    roads,
    newId: () => "cm-1",
  };
  return { deps, store, rows, busyLog, sent, saved, alerts, seen };
}

const PDF: FileItem = { path: "/home/me/report.pdf", name: "report.pdf", size: 2048, type: "application/pdf" };

const stored = (params: SendMessageParams) =>
  Promise.resolve({
    id: "m-1",
    channel_id: params.channel_id,
    sender_id: ME.id,
    type: "file",
    content: "",
    client_msg_id: "client_msg_id" in params ? params.client_msg_id : undefined,
  });

beforeAll(() => initTranslator("en"));
beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe("a file send over the store", () => {
  it("shows the user's card, raises its progress, and once stored caches it, removes the card and reports it sent", async () => {
    const h = harness(stored);
    const running = sendFiles(h.deps, [PDF], { caption: "the numbers" });
    const card = h.store.getPendingSend("cm-1");
    expect(card).toMatchObject({
      channelId: "ch1",
      senderId: ME.id,
      type: "file",
      status: "uploading",
      caption: "the numbers",
      sources: [{ path: PDF.path, name: "report.pdf", size: 2048, mime: "application/pdf" }],
      canRetry: true,
    });
    expect(new Date(card?.createdAt ?? "").toISOString()).toBe(card?.createdAt);
    await running;

    expect(h.seen.map((s) => s.progress)).toEqual(expect.arrayContaining([0.45, 0.9, 0.95]));
    expect(h.store.getPendingSend("cm-1")).toBeUndefined();
    expect(h.rows.size).toBe(0);
    expect(h.saved.map((m) => m.id)).toEqual(["m-1"]);
    expect(h.sent.map(([channel, m]) => [channel, m.id, m.client_msg_id])).toEqual([["ch1", "m-1", "cm-1"]]);
    expect(h.busyLog).toEqual([true, false]);
  });

  it("a cache that fails after the server stored the message still ends the card as sent", async () => {
    const h = harness(stored, () => Promise.reject(new Error("disk full")));
    await sendFiles(h.deps, [PDF]);
    expect(h.store.getPendingSend("cm-1")).toBeUndefined();
    expect(h.sent).toHaveLength(1);
  });

  it("a refused send leaves a failed card with the error text, persisted, and clears the busy flag", async () => {
    const h = harness(() => Promise.reject(new Error("RPC Error 500: down")));
    await sendFiles(h.deps, [PDF]);
    expect(h.store.getPendingSend("cm-1")).toMatchObject({ status: "failed", error: "RPC Error 500: down" });
    await h.store.flushPersistence();
    expect(h.rows.get("cm-1")).toMatchObject({ status: "failed", error: "RPC Error 500: down" });
    expect(h.sent).toEqual([]);
    expect(h.busyLog.at(-1)).toBe(false);
  });

  it("a photo over its limit is refused with the translated alert and no card", async () => {
    const h = harness(stored);
    await sendFiles(h.deps, [{ name: "huge.jpg", size: 60 * 1024 * 1024, type: "image/jpeg" }]);
    expect(h.alerts).toEqual(["This photo is too large to send (max 50MB)."]);
    expect(h.store.state.get().pendingSends.size).toBe(0);
  });
});

describe("the pipeline's records as the store's", () => {
  const base: PendingFileSend = {
    clientMsgId: "cm-1",
    channelId: "ch1",
    type: "image",
    status: "uploading",
    uploadProgress: 0,
    caption: "",
    sources: [{ name: "a.png", size: 1, mime: "image/png" }],
    createdAt: Date.UTC(2026, 0, 2, 3, 4, 5),
    canRetry: false,
    replyToId: "m-9",
  };

  it("a new card carries the sender and an ISO time; an empty caption is no caption", () => {
    const item = pendingSendOf({ ...base, localUrl: "blob:x", previewSize: { width: 10, height: 20 } }, "u-me");
    expect(item).toEqual({
      clientMsgId: "cm-1",
      channelId: "ch1",
      senderId: "u-me",
      type: "image",
      status: "uploading",
      uploadProgress: 0,
      sources: [{ name: "a.png", size: 1, mime: "image/png" }],
      createdAt: "2026-01-02T03:04:05.000Z",
      canRetry: false,
      localBlobUrl: "blob:x",
      previewSize: { width: 10, height: 20 },
    });
  });

  it.each<[Partial<PendingFileSend>, object]>([
    [{ uploadProgress: 0.5 }, { uploadProgress: 0.5 }],
    [
      { status: "sending", uploadProgress: 0.95 },
      { status: "sending", uploadProgress: 0.95 },
    ],
    [{ localUrl: "shell://a" }, { localBlobUrl: "shell://a" }],
    [{ replyToId: "m-1" }, {}],
  ])("change %o is %o", (patch, fields) => {
    expect(pendingPatchOf(patch)).toEqual(fields);
  });

  it.each([
    ["a blob URL, revoked with the card, is not passed on", "blob:http://x/1", undefined],
    ["a lasting URL goes on as the local preview", "shell://file/a.png", "shell://file/a.png"],
  ])("on completion %s", (_name, url, expected) => {
    const { store } = memoryStore();
    const sent: (Message & { localBlobUrl?: string })[] = [];
    store.onMessageSent((_channel, message) => sent.push(message));
    const sink = pendingSinkOver(store, "u-me");
    sink.add({ ...base, localUrl: url });
    sink.complete("cm-1", { id: "m-1", channel_id: "ch1", sender_id: "u-me", type: "image" }, url);
    expect(store.getPendingSend("cm-1")).toBeUndefined();
    expect(sent.map((m) => [m.id, m.localBlobUrl])).toEqual([["m-1", expected]]);
  });
});

describe("a retried file send", () => {
  it("reads each rebuilt source as a file item", () => {
    const file = new File(["x"], "a.png", { type: "image/png" });
    expect(fileItemOfRebuilt({ kind: "file", path: "/p/a.png", file })).toEqual({
      file,
      path: "/p/a.png",
      name: "a.png",
      size: 1,
      type: "image/png",
    });
    expect(
      fileItemOfRebuilt({ kind: "path", path: "/p/b.pdf", name: "b.pdf", size: 9, mime: "application/pdf" }),
    ).toEqual({ path: "/p/b.pdf", name: "b.pdf", size: 9, type: "application/pdf" });
  });

  it("goes to the card's channel under its client message id", async () => {
    const h = harness(stored);
    const channels: string[] = [];
    const retry = retrySendFilesWith((channelId) => {
      channels.push(channelId);
      return { ...h.deps, newId: () => "never" };
    });
    retry([{ kind: "path", path: PDF.path ?? "", name: PDF.name, size: PDF.size, mime: PDF.type }], {
      channelId: "ch1",
      caption: "again",
      clientMsgId: "cm-old",
    });
    expect(channels).toEqual(["ch1"]);
    expect(h.store.getPendingSend("cm-old")).toMatchObject({ caption: "again", status: "uploading" });
    await vi.waitFor(() => expect(h.sent.map(([, m]) => m.client_msg_id)).toEqual(["cm-old"]));
  });
});
