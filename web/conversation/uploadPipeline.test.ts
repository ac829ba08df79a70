import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Message, Wire } from "../server/records";
import type { SendMessageParams } from "../server/rpcCatalogue";
import type { UploadSource } from "../server/storage";
import type { UploadRoads } from "./uploadFile";
import { runningUploads, sendAttachments, sendFiles, type FileSendDeps, type PendingFileSend } from "./uploadPipeline";
import type { FileItem } from "./uploadRules";

const MB = 1024 * 1024;

/** A deferred answer the test settles by hand. */
function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

function harness() {
  const items = new Map<string, PendingFileSend>();
  const log: string[] = [];
  const progress: number[] = [];
  const sent: SendMessageParams[] = [];
  const uploads = new Map<string, ReturnType<typeof deferred<{ path: string; mimeType: string }>>>();
  const read: string[] = [];
  const nameOf = (source: UploadSource, name: string) => (source instanceof Blob ? name : source.path);
  const roads: UploadRoads = {
    direct: (source, options) => {
      read.push(nameOf(source, options.filename));
      const upload = deferred<{ path: string; mimeType: string }>();
      uploads.set(options.filename, upload);
      options.signal?.addEventListener("abort", () =>
        upload.reject(new DOMException("Upload cancelled", "AbortError")),
      );
      return upload.promise;
    },
    presigned: (source, filename) => {
      read.push(nameOf(source, filename));
      const upload = deferred<{ path: string; mimeType: string }>();
      uploads.set(filename, upload);
      return upload.promise;
    },
  };
  let ids = 0;
  const deps: FileSendDeps = {
    channelId: "ch1",
    authExpiredText: "expired",
    roads,
    pending: {
      add: (item) => {
        items.set(item.clientMsgId, item);
        log.push(`add ${item.clientMsgId} ${item.type}`);
      },
      update: (id, patch) => {
        const item = items.get(id);
        if (item !== undefined) items.set(id, { ...item, ...patch });
        if (patch.uploadProgress !== undefined && patch.status === undefined) progress.push(patch.uploadProgress);
      },
      remove: (id) => {
        items.delete(id);
        log.push(`remove ${id}`);
      },
      complete: (id) => {
        items.delete(id);
        log.push(`complete ${id}`);
      },
      setMultipart: () => {},
    },
    sendMessage: (params) => {
      sent.push(params);
      return Promise.resolve({ id: `m-${sent.length}` } as Wire<Message>);
    },
    alert: (key) => log.push(`alert ${key}`),
    setBusy: (busy) => log.push(`busy ${busy}`),
    localFileUrl: (path) => `shell://file${path}`,
    newId: () => `id${++ids}`,
    now: () => 1000,
  };
  /** Lets the pipeline run up to its next wait. */
  const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
  const finish = async (name: string) => {
    await settle();
    uploads.get(name)?.resolve({ path: `ch1/${name}`, mimeType: "" });
    await settle();
  };
  return { deps, items, log, progress, sent, uploads, read, settle, finish };
}

const item = (name: string, type: string, extra: Partial<FileItem> = {}): FileItem => ({
  name,
  type,
  size: 10,
  file: new Blob(["0123456789"], { type }),
  ...extra,
});

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe("sendFiles", () => {
  it("raises the progress by finished files when they finish out of order, and sends them in file order", async () => {
    const h = harness();
    const files = ["a.pdf", "b.pdf", "c.pdf"].map((name) => item(name, "application/pdf"));
    const done = sendFiles(h.deps, files, { caption: "three" });
    await h.finish("c.pdf");
    await h.finish("a.pdf");
    await h.finish("b.pdf");
    await done;

    expect(h.progress.map((p) => p.toFixed(2))).toEqual(["0.30", "0.60", "0.90"]);
    expect(h.sent).toEqual([
      {
        channel_id: "ch1",
        type: "file",
        content: "three",
        client_msg_id: "id1",
        files: ["a.pdf", "b.pdf", "c.pdf"].map((name) => ({
          url: `ch1/${name}`,
          file_name: name,
          width: 0,
          height: 0,
          file_size: 10,
        })),
        file_size: 30,
      },
    ]);
    expect(h.log).toEqual(["busy true", "add id1 file", "complete id1", "busy false"]);
  });

  it.each([
    ["a 60 MB photo", item("big.jpg", "image/jpeg", { size: 60 * MB }), "chatArea.imageTooLarge"],
    ["a 2 GB file", item("big.iso", "application/octet-stream", { size: 2 * 1024 * MB }), "chatArea.fileTooLarge"],
  ])("refuses %s with its alert, removes the given item and uploads nothing", async (_name, file, alert) => {
    const h = harness();
    await sendFiles(h.deps, [file], { clientMsgId: "fast" });
    expect(h.log).toEqual(["remove fast", `alert ${alert}`]);
    expect(h.read).toEqual([]);
  });

  it("keeps a failed upload's error text on the item", async () => {
    const h = harness();
    const done = sendFiles(h.deps, [item("a.pdf", "application/pdf")]);
    await h.settle();
    h.uploads.get("a.pdf")?.reject(new Error("Part 2: no ETag (CORS expose?)"));
    await done;
    expect(h.items.get("id1")).toMatchObject({ status: "failed", error: "Part 2: no ETag (CORS expose?)" });
    expect(h.sent).toEqual([]);
    expect(h.log.at(-1)).toBe("busy false");
  });

  it("removes the item when cancelled, and sends nothing", async () => {
    const h = harness();
    const done = sendFiles(h.deps, [item("a.mp4", "video/mp4", { path: "/v/a.mp4" })]);
    await h.settle();
    runningUploads.get("id1")?.controller.abort();
    await done;
    // A video goes from its path, part by part, even when its bytes are at hand.
    expect(h.read).toEqual(["/v/a.mp4"]);
    expect(h.log).toContain("remove id1");
    expect(h.items.size).toBe(0);
    expect(h.sent).toEqual([]);
    expect(runningUploads.has("id1")).toBe(false);
  });

  it("removes an item cancelled while paused after its uploads, without a resume", async () => {
    const h = harness();
    const done = sendFiles(h.deps, [item("a.pdf", "application/pdf")]);
    await h.settle();
    runningUploads.get("id1")?.gate.pause();
    await h.finish("a.pdf");
    runningUploads.get("id1")?.controller.abort();
    await done;
    expect(h.log).toContain("remove id1");
    expect(h.sent).toEqual([]);
  });

  it("holds the send while the gate is paused after the last upload", async () => {
    const h = harness();
    const done = sendFiles(h.deps, [item("a.pdf", "application/pdf")]);
    await h.settle();
    runningUploads.get("id1")?.gate.pause();
    await h.finish("a.pdf");
    expect(h.sent).toEqual([]);
    runningUploads.get("id1")?.gate.resume();
    await done;
    expect(h.sent).toHaveLength(1);
  });
});

describe("sendAttachments", () => {
  it("sends a caption that no batch can carry by the text road, first", async () => {
    const h = harness();
    const texts: string[] = [];
    const done = sendAttachments(h.deps, [item("a.pdf", "application/pdf")], "about this", false, "r9", (caption) => {
      texts.push(caption);
      h.log.push("text");
      return Promise.resolve();
    });
    await h.finish("a.pdf");
    await done;
    expect(texts).toEqual(["about this"]);
    expect(h.log.indexOf("text")).toBeLessThan(h.log.indexOf("add id1 file"));
    expect(h.sent[0]).toMatchObject({ content: "", reply_to_id: "r9" });
  });

  it("starts every batch at once, the album with caption and reply target", async () => {
    const h = harness();
    const files = [item("v.mp4", "video/mp4"), item("p1.jpg", "image/jpeg"), item("p2.png", "image/png")];
    const done = sendAttachments(h.deps, files, "hi", true, "r1", () => Promise.reject(new Error("unused")));
    await h.settle();
    expect([...h.uploads.keys()].sort()).toEqual(["p1.jpg", "p2.png", "v.mp4"]);
    for (const name of ["p1.jpg", "p2.png", "v.mp4"]) await h.finish(name);
    await done;
    expect(h.sent.map((p) => [p.type, p.content, "reply_to_id" in p ? p.reply_to_id : null])).toEqual([
      ["album", "hi", "r1"],
      ["video", "", null],
    ]);
  });

  it("shows one dropped photo at once with its local preview, then sends it", async () => {
    const h = harness();
    const photo = item("p.jpg", "image/jpeg", { path: "/pics/p.jpg", size: 70 * 1024 });
    const done = sendAttachments(h.deps, [photo], "", false, null, () => Promise.resolve());
    expect(h.items.get("id1")).toMatchObject({
      localUrl: "shell://file/pics/p.jpg",
      status: "uploading",
      canRetry: true,
    });
    await h.finish("p.jpg");
    await done;
    // Already in memory: not read from disk again.
    expect(h.read).toEqual(["p.jpg"]);
    expect(h.sent[0]).toMatchObject({ type: "image", client_msg_id: "id1" });
  });

  it("removes the at-once card of an over-limit photo with the photo alert", async () => {
    const h = harness();
    const photo: FileItem = { name: "p.jpg", type: "image/jpeg", path: "/pics/p.jpg", size: 60 * MB };
    await sendAttachments(h.deps, [photo], "", false, null, () => Promise.resolve());
    expect(h.log).toEqual(["add id1 image", "remove id1", "alert chatArea.imageTooLarge"]);
  });
});
