import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { FakeShell, installFakeShell } from "../shell/testing/fakeShell";
import { FAKE_CACHE_DIR, FakeFiles } from "./testing/fakeFiles";

const STORAGE = "http://127.0.0.1:8081";
const ROOT = `${FAKE_CACHE_DIR}/halvoren-open`;
const ID = "2b4f8a52-5d6e-4c4f-9a55-0c1c8a1f0001";

type OpenCache = typeof import("./openCache");

let shell: FakeShell;
let files: FakeFiles;
let uninstall: () => void;
let cache: OpenCache;
let fetchMock: ReturnType<typeof vi.fn<(url: string) => Promise<Response>>>;

/** A body that arrives in the given chunks. */
function streamed(chunks: readonly string[], headers: Record<string, string> = {}, status = 200): Response {
  const encoder = new TextEncoder();
  const body = new ReadableStream<Uint8Array>({
    start(controller) {
      for (const chunk of chunks) controller.enqueue(encoder.encode(chunk));
      controller.close();
    },
  });
  return new Response(body, { status, headers });
}

function attachment(overrides: Partial<{ id: string; filename: string; size: number; original_url: string }> = {}) {
  return { id: ID, filename: "report.pdf", size: 4, original_url: "chat/c1/report.pdf", ...overrides };
}

function progressOf(): { reports: number[]; onProgress: (ratio: number) => void } {
  const reports: number[] = [];
  return { reports, onProgress: (ratio) => reports.push(ratio) };
}

beforeEach(async () => {
  // Each test gets the module afresh: the open cache root is kept per run.
  vi.resetModules();
  shell = new FakeShell();
  files = new FakeFiles(shell);
  uninstall = installFakeShell(shell);
  fetchMock = vi.fn<(url: string) => Promise<Response>>();
  vi.stubGlobal("fetch", fetchMock);
  const { StorageClient } = await import("../server/storage");
  StorageClient.client().initialize(STORAGE, { signSecret: "test-secret" });
  cache = await import("./openCache");
});

afterEach(() => {
  uninstall();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("names in the open cache", () => {
  it.each([
    ["a:b?.txt", null, "a_b_.txt"],
    ["", "image/png", "file.png"],
    ["photo", "image/heic", "photo.heic"],
    ["photo", "image/jpeg; charset=binary", "photo.jpg"],
    ["photo", "IMAGE/SVG+XML", "photo.svg"],
    ["report.backup", "image/png", "report.backup.png"],
    ["report.backup", "application/zip", "report.backup"],
    ["notes", null, "notes"],
    ["scan.JPEG", "image/png", "scan.JPEG"],
    ["...", "image/gif", "file.gif"],
    ["../../.bashrc", null, "_.._.bashrc"],
    [".bashrc", null, "bashrc"],
    ["\u202Etxt.exe", null, "txt.exe"],
    [`${"n".repeat(5001)}.pdf`, null, `${"n".repeat(236)}.pdf`],
    ["movie.part", null, "movie_part"],
    ["movie.part", "image/png", "movie_part.png"],
  ])("%j answered as %j is kept as %j", async (filename, contentType, expected) => {
    fetchMock.mockResolvedValue(
      new Response("data", { headers: contentType === null ? {} : { "content-type": contentType } }),
    );
    await expect(cache.downloadToCache(attachment({ filename }), () => {})).resolves.toBe(`${ROOT}/${ID}/${expected}`);
    expect(files.text(`${ROOT}/${ID}/${expected}`)).toBe("data");
  });

  it.each([
    ["report.pdf", "report.pdf"],
    ["", "download"],
    ["/home/x/.profile", "_home_x_.profile"],
    ["..", "file"],
    [".bashrc", "bashrc"],
    ["\u202Etxt.exe", "txt.exe"],
  ])("the save dialog proposes %j as %j", async (filename, proposed) => {
    shell.handle("plugin:dialog|save", () => null);
    await expect(cache.saveAttachmentAs(attachment({ filename }), "Save file", () => {})).resolves.toBe(false);
    expect(shell.callsOf("plugin:dialog|save").map((call) => call.args)).toEqual([
      { defaultPath: proposed, title: "Save file" },
    ]);
    expect(fetchMock).not.toHaveBeenCalled();
  });
});

describe("attachment ids", () => {
  it.each([
    [ID, true],
    [ID.toUpperCase(), true],
    ["link-image-1a2b3c4d", true],
    ["link-image-0", true],
    ["../../../.config/autostart", false],
    ["link-image-../../x", false],
    ["link-image-", false],
    [`${ID}/..`, false],
    [`${ID}\n`, false],
    [".", false],
    ["", false],
    ["a1", false],
  ])("%j may name a folder: %s", (id, safe) => {
    expect(cache.isSafeAttachmentId(id)).toBe(safe);
  });

  it.each(["../../../.config/autostart", "..", "", "/tmp/x"])(
    "%j is refused before the disk or the network is touched",
    async (id) => {
      await expect(cache.downloadToCache(attachment({ id }), () => {})).rejects.toThrow(/refused/);
      await expect(cache.cachedAttachmentPath(attachment({ id }))).resolves.toBeNull();
      expect(shell.calls.filter((call) => call.cmd.startsWith("plugin:fs|"))).toEqual([]);
      expect(fetchMock).not.toHaveBeenCalled();
    },
  );
});

describe("isInOpenCache", () => {
  it.each([
    [`${ROOT}/${ID}/report.pdf`, true],
    [`${ROOT}/${ID}`, true],
    [`${ROOT}\\${ID}\\report.pdf`, true],
    [ROOT, false],
    [`${ROOT}/`, false],
    [`${ROOT}-other/${ID}/report.pdf`, false],
    [`${ROOT}/../secrets.txt`, false],
    [`${FAKE_CACHE_DIR}/report.pdf`, false],
    ["/home/u/Downloads/report.pdf", false],
  ])("%j: %s", async (path, inside) => {
    await expect(cache.isInOpenCache(path)).resolves.toBe(inside);
  });

  it("is false without a cache directory, and asks again once there is one", async () => {
    files.noCacheDir = true;
    await expect(cache.isInOpenCache(`${ROOT}/${ID}/report.pdf`)).resolves.toBe(false);
    files.noCacheDir = false;
    await expect(cache.isInOpenCache(`${ROOT}/${ID}/report.pdf`)).resolves.toBe(true);
    await expect(cache.isInOpenCache(`${ROOT}/${ID}/other.pdf`)).resolves.toBe(true);
    expect(shell.callsOf("plugin:path|resolve_directory")).toHaveLength(2);
  });
});

describe("readBodyWithProgress", () => {
  it.each([
    { name: "by Content-Length", chunks: ["ab", "cd"], length: "4", size: 999, reports: [0.5, 0.99, 1] },
    {
      name: "by the expected size without a length",
      chunks: ["a", "bcd"],
      length: null,
      size: 4,
      reports: [0.25, 0.99, 1],
    },
    {
      name: "never 1 early when the total was too small",
      chunks: ["abc", "def"],
      length: null,
      size: 2,
      reports: [0.99, 0.99, 1],
    },
    { name: "at once without a length and with size 0", chunks: ["ab", "cd"], length: null, size: 0, reports: [1] },
    { name: "at once without any size", chunks: ["abcd"], length: "0", size: undefined, reports: [1] },
  ])("reports $name", async ({ chunks, length, size, reports }) => {
    const progress = progressOf();
    const response = streamed(chunks, length === null ? {} : { "content-length": length });
    const bytes = await cache.readBodyWithProgress(response, size, progress.onProgress);
    expect(new TextDecoder().decode(bytes)).toBe(chunks.join(""));
    expect(progress.reports).toEqual(reports);
  });

  it("reads a response without a body as empty", async () => {
    const progress = progressOf();
    const bytes = await cache.readBodyWithProgress(new Response(null, { status: 200 }), 10, progress.onProgress);
    expect(bytes).toEqual(new Uint8Array());
    expect(progress.reports).toEqual([1]);
  });
});

describe("downloadToCache", () => {
  const path = `${ROOT}/${ID}/report.pdf`;

  it("downloads once, signed from the storage server, and then answers from the cache without a request", async () => {
    fetchMock.mockResolvedValue(streamed(["%P", "DF"], { "content-length": "4" }));
    const first = progressOf();
    await expect(cache.downloadToCache(attachment(), first.onProgress)).resolves.toBe(path);
    expect(first.reports).toEqual([0.5, 0.99, 1]);
    expect(files.text(path)).toBe("%PDF");
    const [url] = fetchMock.mock.calls[0] ?? [];
    expect(url).toMatch(new RegExp(`^${STORAGE}/chat/c1/report\\.pdf\\?sig=[^&]+&exp=\\d+$`));

    const again = progressOf();
    await expect(cache.downloadToCache(attachment(), again.onProgress)).resolves.toBe(path);
    await expect(cache.cachedAttachmentPath(attachment())).resolves.toBe(path);
    expect(again.reports).toEqual([1]);
    expect(fetchMock).toHaveBeenCalledTimes(1);
  });

  it("takes a folder holding only a partial download as empty", async () => {
    files.put(`${ROOT}/${ID}/report.pdf.part`, "%P");
    await expect(cache.cachedAttachmentPath(attachment())).resolves.toBeNull();
    fetchMock.mockResolvedValue(new Response("%PDF"));
    await expect(cache.downloadToCache(attachment(), () => {})).resolves.toBe(path);
    expect(files.text(path)).toBe("%PDF");
  });

  it("throws HTTP 404 for a refused download, leaving an empty folder the next attempt fills", async () => {
    fetchMock.mockResolvedValueOnce(new Response("gone", { status: 404 }));
    await expect(cache.downloadToCache(attachment(), () => {})).rejects.toThrow(/^HTTP 404$/);
    expect(files.folders.has(`${ROOT}/${ID}`)).toBe(true);
    expect([...files.files.keys()]).toEqual([]);

    fetchMock.mockResolvedValueOnce(new Response("%PDF"));
    await expect(cache.downloadToCache(attachment(), () => {})).resolves.toBe(path);
  });

  it("removes a file whose write failed and throws the write's error", async () => {
    files.failingWrites.set(path, "failed to write: No space left on device");
    fetchMock.mockResolvedValue(new Response("%PDF"));
    await expect(cache.downloadToCache(attachment(), () => {})).rejects.toThrow("No space left on device");
    expect(files.files.has(path)).toBe(false);
    await expect(cache.cachedAttachmentPath(attachment())).resolves.toBeNull();
  });

  it("fetches a link-preview image of another site through the shell's HTTP client", async () => {
    const image = "https://images.example/cat.png";
    shell
      .handle("plugin:http|fetch", () => 7)
      .handle("plugin:http|fetch_send", () => ({
        status: 200,
        statusText: "OK",
        url: image,
        headers: [["content-type", "image/png"]],
      }));
    const chunks = [new TextEncoder().encode("PNG").buffer, { done: true }];
    shell.handle("plugin:http|fetch_read_body", () => chunks.shift());
    const link = { id: "link-image-9f", filename: "images.example", original_url: image };
    await expect(cache.downloadToCache(link, () => {})).resolves.toBe(`${ROOT}/link-image-9f/images.example.png`);
    expect(shell.callsOf("plugin:http|fetch").map((call) => call.args.clientConfig)).toMatchObject([{ url: image }]);
    expect(fetchMock).not.toHaveBeenCalled();
  });
});

describe("media URLs", () => {
  it.each([
    ["https://images.example/a.png", true],
    ["HTTP://images.example/a.png", true],
    ["http://127.0.0.1:8085/a.png", true],
    [`${STORAGE}/chat/c1/a.png`, false],
    ["chat/c1/a.png", false],
    ["javascript:alert(1)", false],
    ["file:///etc/passwd", false],
    ["not a url", false],
  ])("%j is external: %s", (url, external) => {
    expect(cache.isExternalMediaUrl(url)).toBe(external);
  });

  it.each([
    ["https://images.example/a.png", "https://images.example/a.png"],
    ["chat/c1/a b.png", `${STORAGE}/chat/c1/a%20b.png?sig=`],
    [`${STORAGE}/chat/c1/a.png`, `${STORAGE}/chat/c1/a.png?sig=`],
  ])("%j resolves to %j", (given, start) => {
    const resolved = cache.resolveMediaUrl(given);
    expect(resolved.startsWith(start)).toBe(true);
    expect(resolved.includes("sig=")).toBe(start.includes("sig="));
  });
});

describe("saveAttachmentAs", () => {
  const chosen = "/home/u/Documents/saved.pdf";

  beforeEach(() => {
    files.put("/home/u/Documents/.keep", "");
    shell.handle("plugin:dialog|save", () => chosen);
  });

  it("writes the downloaded bytes where the user chose and shows the file in its folder", async () => {
    shell.handle("plugin:opener|reveal_item_in_dir", () => null);
    fetchMock.mockResolvedValue(new Response("%PDF-1.7"));
    const progress = progressOf();
    await expect(cache.saveAttachmentAs(attachment(), "Save file", progress.onProgress)).resolves.toBe(true);
    expect(files.text(chosen)).toBe("%PDF-1.7");
    expect(files.text(`${ROOT}/${ID}/report.pdf`)).toBe("%PDF-1.7");
    expect(progress.reports.at(-1)).toBe(1);
    expect(shell.callsOf("plugin:opener|reveal_item_in_dir").map((call) => call.args)).toEqual([{ path: chosen }]);
  });

  it("still counts as saved when the file manager cannot show it, and says so in the log", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    shell.handle("plugin:opener|reveal_item_in_dir", () => Promise.reject(new Error("no file manager")));
    fetchMock.mockResolvedValue(new Response("%PDF"));
    await expect(cache.saveAttachmentAs(attachment(), "Save file", () => {})).resolves.toBe(true);
    expect(files.text(chosen)).toBe("%PDF");
    expect(warn).toHaveBeenCalledWith("[fileOpen] revealItemInDir failed:", expect.any(Error));
  });

  it("throws a refused download and writes nothing where the user chose", async () => {
    fetchMock.mockResolvedValue(new Response("", { status: 403 }));
    await expect(cache.saveAttachmentAs(attachment(), "Save file", () => {})).rejects.toThrow(/^HTTP 403$/);
    expect(files.files.has(chosen)).toBe(false);
  });
});

describe("revealLabelKey", () => {
  it.each([
    ["MacIntel", "mediaGallery.revealInFinder"],
    ["Win32", "mediaGallery.revealInExplorer"],
    ["Linux x86_64", "mediaGallery.revealInFileManager"],
    ["", "mediaGallery.revealInFileManager"],
  ])("%j: %s", (platform, key) => {
    expect(cache.revealLabelKey(platform)).toBe(key);
  });
});
