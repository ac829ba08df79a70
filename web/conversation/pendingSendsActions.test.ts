import { afterEach, describe, expect, it, vi } from "vitest";
import { createPendingSendStore, type PendingSend } from "./pendingSends";
import {
  cancelPendingSend,
  retryPendingSend,
  type RebuiltSource,
  type RetryAlert,
  type RunningUpload,
} from "./pendingSendsActions";
import type { ListedMessage, OpenMessageList } from "./textSend";

function storeWith(item: PendingSend) {
  const store = createPendingSendStore({
    cache: {
      savePendingMessage: () => Promise.resolve(),
      loadPendingMessages: () => Promise.resolve([]),
      deletePendingMessage: () => Promise.resolve(),
    },
    revokeObjectUrl: () => {},
  });
  store.addPendingSend(item);
  return store;
}

const failed: PendingSend = {
  clientMsgId: "k",
  channelId: "c1",
  senderId: "u1",
  type: "album",
  status: "failed",
  uploadProgress: 0,
  error: "interrupted",
  sources: [
    { path: "/home/a/one.png", name: "one.png", size: 3, mime: "image/png" },
    { path: "/home/a/two.png", name: "two.png", size: 4, mime: "image/png" },
  ],
  caption: "holiday",
  createdAt: "2026-01-01T10:00:00.000Z",
  canRetry: true,
};

afterEach(() => {
  vi.restoreAllMocks();
});

describe("retrying a failed card", () => {
  function retryWith(item: PendingSend, readSource: (path: string) => Promise<RebuiltSource>) {
    const store = storeWith(item);
    const alerts: RetryAlert[] = [];
    const sends: unknown[] = [];
    const done = retryPendingSend(item, {
      store,
      readSource: (source) => readSource(source.path),
      sendFiles: (sources, send) => sends.push({ sources: sources.map((s) => s.path), ...send }),
      alert: (alert) => alerts.push(alert),
    });
    return { store, alerts, sends, done };
  }
  const asPath = (path: string): Promise<RebuiltSource> =>
    Promise.resolve({ kind: "path", path, name: path, size: 1, mime: "" });

  it("sends the files again under the same client id, with the caption", async () => {
    const { store, alerts, sends, done } = retryWith(failed, asPath);
    await done;
    expect(sends).toEqual([
      { sources: ["/home/a/one.png", "/home/a/two.png"], channelId: "c1", caption: "holiday", clientMsgId: "k" },
    ]);
    expect(alerts).toEqual([]);
    expect(store.getPendingSend("k")).toBeUndefined();
  });

  it("drops a card whose files cannot be found again and asks for them", async () => {
    const unknown = { ...failed, canRetry: false, sources: [{ name: "one.png", size: 3, mime: "image/png" }] };
    const { store, alerts, sends, done } = retryWith(unknown, asPath);
    await done;
    expect(alerts).toEqual([{ key: "chatArea.retryNeedsReselect" }]);
    expect(sends).toEqual([]);
    expect(store.getPendingSend("k")).toBeUndefined();
  });

  it("keeps a card whose file has gone, failed with the reason, naming the first file", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { store, alerts, sends, done } = retryWith(failed, (path) =>
      path.endsWith("two.png") ? Promise.reject(new Error("No such file")) : asPath(path),
    );
    await done;
    expect(alerts).toEqual([{ key: "chatArea.retrySourceMissing", name: "one.png" }]);
    expect(sends).toEqual([]);
    expect(store.getPendingSend("k")).toMatchObject({ status: "failed", error: "No such file" });
  });
});

describe("cancelling a card", () => {
  type Answer = "yes" | "no" | "dialog fails";

  it.each<[string, boolean, Answer, string[], boolean]>([
    ["uploading, yes: the upload is aborted", true, "yes", ["pause", "abort", "resume"], true],
    ["uploading, no: the upload goes on", true, "no", ["pause", "resume"], true],
    ["uploading, the dialog fails: as no", true, "dialog fails", ["pause", "resume"], true],
    ["failed, yes: the card goes", false, "yes", [], false],
    ["failed, no: the card stays", false, "no", [], true],
  ])("%s", async (_name, uploading, answer, calls, kept) => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const store = storeWith({ ...failed, status: uploading ? "uploading" : "failed" });
    const events: string[] = [];
    const upload: RunningUpload = {
      pause: () => events.push("pause"),
      resume: () => events.push("resume"),
      abort: () => events.push("abort"),
    };
    let messages: readonly ListedMessage[] = [{ id: "pending_k", channel_id: "c1" } as ListedMessage];
    const list: OpenMessageList = {
      openChannelId: () => "c1",
      editMessages: (edit) => {
        messages = edit(messages);
      },
    };
    await cancelPendingSend("k", {
      store,
      list,
      runningUpload: () => (uploading ? upload : null),
      confirm: () => {
        // The upload is paused while the question is open.
        expect(events).toEqual(uploading ? ["pause"] : []);
        return answer === "dialog fails" ? Promise.reject(new Error("no dialog")) : Promise.resolve(answer === "yes");
      },
    });
    expect(events).toEqual(calls);
    expect(store.getPendingSend("k") !== undefined).toBe(kept);
    expect(messages.length).toBe(kept ? 1 : 0);
  });
});
