// @vitest-environment node
// The page's uploads and storage URLs against the stand-in servers: the
// tickets, part PUTs, completion and abort the API and object store really
// answer, and signatures the storage server really checks.
import { createHash, randomBytes } from "node:crypto";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { SEED, startStandins, type Standins } from "../../standin/index.ts";
import { UploadGate } from "../conversation/uploadGate";
import { FakeShell, installFakeShell } from "../shell/testing/fakeShell";
import { accessTokenFor } from "../../standin/testing/session.ts";
import { serverConfig, storageSigningKey } from "./serverConfig";
import {
  directUpload,
  presignedUpload,
  StorageClient,
  type DirectUploadOptions,
  type LocalFileSource,
} from "./storage";
import { storeTokens } from "./tokens";

const PART_SIZE = 64 * 1024;

let standins: Standins;
let storage: StorageClient;
const apiUrlBefore = serverConfig.apiUrl;

beforeAll(async () => {
  standins = await startStandins({ multipartThreshold: PART_SIZE, partSize: PART_SIZE });
  // Outside the shell REST paths are relative to the page; here the page is the test.
  serverConfig.apiUrl = standins.urls.api;
  await storeTokens({ access_token: await accessTokenFor(standins, SEED.users.alice) });
  storage = new StorageClient();
  // The key of the local profile, as a build for the stand-ins carries it.
  storage.initialize(standins.urls.storage, { signSecret: storageSigningKey("local") });
});

afterAll(async () => {
  serverConfig.apiUrl = apiUrlBefore;
  await standins.stop();
});

const sleeps: number[] = [];

beforeEach(() => {
  sleeps.length = 0;
  standins.control.clearLog();
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

afterEach(() => {
  standins.control.clearObjectRules();
  vi.restoreAllMocks();
});

function uploadOptions(filename: string, extra: Partial<DirectUploadOptions> = {}): DirectUploadOptions {
  return {
    filename,
    channelId: SEED.channels.aliceBob,
    authExpiredText: "expired",
    sleep: (ms) => {
      sleeps.push(ms);
      return Promise.resolve();
    },
    ...extra,
  };
}

/** The bytes the storage server serves for a stored path, through a URL the page signed. */
async function served(url: string): Promise<Buffer> {
  const response = await fetch(url);
  expect(response.status).toBe(200);
  return Buffer.from(await response.arrayBuffer());
}

const sha256 = (bytes: Uint8Array) => createHash("sha256").update(bytes).digest("hex");

/** The object store's answers to PUTs of one part, in order. */
function partPutStatuses(partNumber: number): number[] {
  return standins.control
    .readLog()
    .filter((entry) => entry.server === "objects" && entry.name === "PUT")
    .filter((entry) => new URL(entry.path ?? "", "http://x").searchParams.get("partNumber") === String(partNumber))
    .map((entry) => entry.status ?? 0);
}

/** The upload endpoints the page called, in order. */
function apiCalls(): string[] {
  return standins.control
    .readLog()
    .filter((entry) => entry.server === "api" && (entry.path ?? "").startsWith("/api/v1/files/"))
    .map((entry) => `${(entry.path ?? "").slice("/api/v1/files/".length)} ${entry.status ?? 0}`);
}

describe("multipart direct upload", () => {
  // Three parts, the last one short.
  const source = randomBytes(2 * PART_SIZE + 1234);
  const file = new Blob([source], { type: "video/mp4" });

  it("gets past a part that fails twice and stores exactly the file's bytes", async () => {
    standins.control.failObjectPuts({ partNumber: 2, status: 500, times: 2 });
    const progress: number[] = [];
    const result = await directUpload(file, uploadOptions("clip.mp4", { onProgress: (f) => progress.push(f) }));

    expect(result).toEqual({ path: expect.stringMatching(/\/clip\.mp4$/) as unknown, mimeType: "video/mp4" });
    expect(partPutStatuses(1)).toEqual([200]);
    expect(partPutStatuses(2)).toEqual([500, 500, 200]);
    expect(partPutStatuses(3)).toEqual([200]);
    expect(sleeps).toEqual([1000, 2000]);
    expect(progress.at(-1)).toBe(1);
    expect(apiCalls()).toEqual(["presign/direct 200", "upload/direct/complete 200"]);
    expect(sha256(await served(storage.signUrl(storage.getUrl(result.path))))).toBe(sha256(source));
  });

  it("gives up on a part answered without an ETag after three PUTs and aborts the upload", async () => {
    standins.control.failObjectPuts({ partNumber: 2, omitEtag: true, times: 3 });
    let uploadId = "";
    const upload = directUpload(
      file,
      uploadOptions("clip.mp4", { onMultipart: (ref) => (uploadId = ref?.uploadId ?? uploadId) }),
    );

    await expect(upload).rejects.toThrow("Part 2: no ETag (CORS expose?)");
    expect(partPutStatuses(2)).toEqual([200, 200, 200]);
    expect(partPutStatuses(3)).toEqual([]);
    expect(apiCalls()).toEqual(["presign/direct 200", "upload/direct/abort 200"]);
    expect(uploadId).not.toBe("");
    expect(standins.store.hasUpload(uploadId)).toBe(false);
  });
});

describe("single uploads and signed storage URLs", () => {
  const text = Buffer.from("a small text file\n");
  /** The smallest PNG header the object store reads a size from. */
  const png = Buffer.alloc(33);
  Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]).copy(png);
  png.write("IHDR", 12, "ascii");
  png.writeUInt32BE(3, 16);
  png.writeUInt32BE(2, 20);

  it.each([
    [
      "a direct upload in one PUT",
      text,
      async () => (await directUpload(new Blob([text], { type: "text/plain" }), uploadOptions("notes.txt"))).path,
    ],
    [
      "a pre-signed form upload",
      png,
      async () => {
        const stored = await presignedUpload(new Blob([png], { type: "image/png" }), "me.png", { type: "avatar" });
        expect(stored).toMatchObject({ width: 3, height: 2 });
        return stored.path;
      },
    ],
  ])("serves %s through plain and rendition URLs the page signed", async (_name, bytes, upload) => {
    const path = await upload();
    expect(path).not.toMatch(/^public\//);
    const url = storage.getUrl(path);
    for (const signed of [storage.signUrl(url), storage.getThumbnailUrl(url), storage.getDetailUrl(url)]) {
      expect(new URL(signed).searchParams.has("sig")).toBe(true);
      expect(await served(signed)).toEqual(bytes);
    }
  });

  it.each([
    [
      "a direct single PUT",
      () => directUpload(new Blob([text], { type: "text/plain" }), uploadOptions("refused.txt")),
      "Upload failed: 503",
    ],
    [
      "a form PUT",
      () => presignedUpload(new Blob([png], { type: "image/png" }), "refused.png", { type: "avatar" }),
      "upload 503",
    ],
  ])("fails %s the store refuses, without a second PUT", async (_name, upload, message) => {
    standins.control.failObjectPuts({ pathContains: "refused", status: 503, times: 1 });
    await expect(upload()).rejects.toThrow(message);
    const puts = standins.control.readLog().filter((entry) => entry.server === "objects" && entry.name === "PUT");
    expect(puts.map((entry) => entry.status)).toEqual([503]);
    expect(apiCalls().filter((call) => call.includes("complete"))).toEqual([]);
  });
});

describe("pausing and cancelling a multipart upload", () => {
  const file = new Blob([randomBytes(3 * PART_SIZE)], { type: "video/mp4" });
  const partPuts = () =>
    standins.control.readLog().filter((entry) => entry.server === "objects" && entry.name === "PUT").length;

  it("starts no part while the gate is paused, and all of them once resumed", async () => {
    const gate = new UploadGate();
    gate.pause();
    let held!: () => void;
    const reachedGate = new Promise<void>((resolve) => (held = resolve));
    const waiter = { wait: () => (gate.paused && held(), gate.wait()) };
    const upload = directUpload(file, uploadOptions("held.mp4", { gate: waiter }));

    await reachedGate;
    await new Promise((resolve) => setTimeout(resolve, 100));
    expect(partPuts()).toBe(0);
    gate.resume();
    await expect(upload).resolves.toMatchObject({ mimeType: "video/mp4" });
    expect(partPuts()).toBe(3);
  });

  it.each([
    ["between two parts", false],
    ["while held at the gate", true],
  ])("aborts the server-side upload exactly once when cancelled %s", async (_name, whilePaused) => {
    const controller = new AbortController();
    const gate = new UploadGate();
    const refs: ({ uploadId: string } | null)[] = [];
    const upload = directUpload(
      file,
      uploadOptions("cancelled.mp4", {
        signal: controller.signal,
        gate,
        onMultipart: (ref) => refs.push(ref),
        onProgress: () => {
          if (!whilePaused) controller.abort();
          else if (!gate.paused) {
            gate.pause();
            // Cancelled while paused: no resume is needed for the abort to go through.
            setTimeout(() => controller.abort(), 50);
          }
        },
      }),
    );

    await expect(upload).rejects.toMatchObject({ name: "AbortError", message: "Upload cancelled" });
    expect(partPuts()).toBe(1);
    expect(apiCalls()).toEqual(["presign/direct 200", "upload/direct/abort 200"]);
    expect(refs).toEqual([expect.objectContaining({ uploadId: expect.any(String) as unknown }), null]);
    expect(standins.store.hasUpload(refs[0]?.uploadId ?? "")).toBe(false);
  });
});

describe("a local file as the source", () => {
  let shell: FakeShell;
  let uninstall: () => void;
  const reads: number[] = [];

  /** The shell's file access over one file held here. */
  function serveFile(bytes: Buffer): void {
    let position = 0;
    reads.length = 0;
    shell = new FakeShell();
    shell
      .handle("plugin:fs|open", () => 7)
      .handle("plugin:fs|seek", (args) => (position = Number(args.offset)))
      .handle("plugin:fs|read", (args) => {
        const length = Number(args.len);
        reads.push(length);
        const chunk = bytes.subarray(position, position + length);
        position += chunk.length;
        return new Uint8Array(chunk).buffer;
      })
      .handle("plugin:resources|close", () => null);
    uninstall = installFakeShell(shell);
  }

  afterEach(() => uninstall());

  const source = (bytes: Buffer, type: string): LocalFileSource => ({
    path: "/home/alice/clip",
    size: bytes.length,
    type,
  });

  it("reads a multipart upload one part at a time and closes the file", async () => {
    const bytes = randomBytes(2 * PART_SIZE + 99);
    serveFile(bytes);
    const result = await directUpload(source(bytes, "video/mp4"), uploadOptions("clip.mp4"));

    expect(reads).toEqual([PART_SIZE, PART_SIZE, 99]);
    expect(shell.callsOf("plugin:fs|read_file")).toEqual([]);
    expect(shell.callsOf("plugin:fs|open")).toHaveLength(1);
    expect(shell.callsOf("plugin:resources|close")).toHaveLength(1);
    expect(sha256(await served(storage.signUrl(storage.getUrl(result.path))))).toBe(sha256(bytes));
  });

  it("closes the file when the upload fails", async () => {
    const bytes = randomBytes(PART_SIZE + 1);
    serveFile(bytes);
    standins.control.failObjectPuts({ partNumber: 1, status: 500, times: 3 });
    await expect(directUpload(source(bytes, "video/mp4"), uploadOptions("clip.mp4"))).rejects.toThrow(
      "Part 1 failed: 500",
    );
    expect(shell.callsOf("plugin:resources|close")).toHaveLength(1);
  });

  it.each([
    [
      "a single direct PUT",
      async (bytes: Buffer) => (await directUpload(source(bytes, "text/plain"), uploadOptions("a.txt"))).path,
    ],
    [
      "a pre-signed form",
      async (bytes: Buffer) => (await presignedUpload(source(bytes, "text/plain"), "a.txt", { type: "avatar" })).path,
    ],
  ])("sends a small file as %s", async (_name, upload) => {
    const bytes = Buffer.from("from disk\n");
    serveFile(bytes);
    expect(await served(storage.signUrl(storage.getUrl(await upload(bytes))))).toEqual(bytes);
    expect(shell.callsOf("plugin:resources|close")).toHaveLength(1);
  });
});
