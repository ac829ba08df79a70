// @vitest-environment node
// The page's uploads and storage URLs against the stand-in servers: the
// tickets, part PUTs, completion and abort the API and object store really
// answer, and signatures the storage server really checks.
import { createHash, randomBytes } from "node:crypto";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { SEED, startStandins, type Standins } from "../../standin/index.ts";
import { accessTokenFor } from "../../standin/testing/session.ts";
import { serverConfig, storageSigningKey } from "./serverConfig";
import { directUpload, presignedUpload, StorageClient, type DirectUploadOptions } from "./storage";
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
    const upload = directUpload(file, uploadOptions("clip.mp4", { onMultipart: (ref) => (uploadId = ref.uploadId) }));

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
