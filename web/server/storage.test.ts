import { createHash, createHmac } from "node:crypto";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { sha256 } from "./hmacSha256";

type Route = (url: string, init: RequestInit) => Response | Promise<Response>;
const net = vi.hoisted(() => ({ route: null as unknown as Route, calls: [] as { url: string; init: RequestInit }[] }));
vi.mock("./appFetch", () => {
  const fetcher = async (url: string, init: RequestInit = {}) => {
    net.calls.push({ url, init });
    return net.route(url, init);
  };
  return { appFetch: fetcher, uploadFetch: fetcher };
});

const { MediaUrl, StorageClient, TRANSFORM_SEGMENT, directUpload, nextUtcMidnight } = await import("./storage");

const BASE = "http://127.0.0.1:8081";
const KEY = "halvoren_local_signing_key_00000001";

function client(now = Date.UTC(2025, 5, 1, 12)) {
  const storage = new StorageClient();
  storage.initialize(`${BASE}/`, { signSecret: KEY });
  storage.now = () => now;
  return storage;
}

function expectedSig(signedPath: string, exp: number): string {
  return createHmac("sha256", KEY).update(`${signedPath}${exp}`).digest("base64url");
}

describe("sha256", () => {
  it.each([0, 1, 55, 56, 63, 64, 65, 1000])("matches node:crypto for %i bytes", (length) => {
    const data = new Uint8Array(length).map((_, i) => (i * 31 + 7) & 0xff);
    expect(Buffer.from(sha256(data)).toString("hex")).toBe(createHash("sha256").update(data).digest("hex"));
  });
});

describe("TRANSFORM_SEGMENT", () => {
  it.each([
    ["w_200,h_200,c_cover,q_80,f_webp", true],
    ["w_200", true],
    ["w_200,", true],
    ["w_photo.jpg", true],
    ["x_200", false],
    ["w_", false],
    ["w_1,,h_2", false],
    ["w200", false],
    ["", false],
    ["photo.jpg", false],
  ])("%s -> %s", (segment, expected) => {
    expect(TRANSFORM_SEGMENT(segment)).toBe(expected);
  });

  // A backtracking check needs minutes for these; a linear one a millisecond.
  // The bound only tells the two apart, on however busy a machine.
  it("answers a crafted name of 200 000 characters without backtracking", () => {
    const started = performance.now();
    expect(TRANSFORM_SEGMENT("w_1,".repeat(50_000))).toBe(true);
    expect(TRANSFORM_SEGMENT(`${"w_1,".repeat(50_000)},x`)).toBe(false);
    expect(TRANSFORM_SEGMENT(`${"w_w_".repeat(50_000)}/`)).toBe(false);
    expect(performance.now() - started).toBeLessThan(5000);
  });
});

describe("MediaUrl and the getters", () => {
  it("puts the thumbnail transform after the access area", () => {
    client();
    expect(MediaUrl.wrap(`${BASE}/A/B/C`).thumbnail().getUrl()).toBe(`${BASE}/A/w_200,h_200,c_cover,q_80,f_webp/B/C`);
  });

  it("replaces an earlier transform", () => {
    client();
    const thumb = MediaUrl.wrap(`${BASE}/A/B/C?x=1`).thumbnail().getUrl();
    expect(MediaUrl.wrap(thumb).detail().getUrl()).toBe(`${BASE}/A/w_800,q_85,f_webp/B/C?x=1`);
  });

  it("neither transforms nor signs a URL on another host", () => {
    const url = "https://cdn.other.test/private/a.jpg";
    expect(client().getThumbnailUrl(url)).toBe(url);
  });

  it.each([
    ["a public path", `${BASE}/public/a.jpg`],
    ["an already signed URL", `${BASE}/private/a.jpg?sig=abc&exp=1`],
    ["a bare storage path", "private/a.jpg"],
    ["a URL of another origin", "https://evil.test/private/a.jpg"],
    ["the storage host on another port", "http://127.0.0.1:8082/private/a.jpg"],
  ])("leaves %s unsigned", (_name, url) => {
    expect(client().signUrl(url)).toBe(url);
  });

  it("signs the path without its transform segments, until the next UTC midnight", () => {
    const now = Date.UTC(2025, 5, 1, 12);
    const exp = Date.UTC(2025, 5, 2) / 1000;
    const signed = new URL(client(now).getThumbnailUrl(`${BASE}/private/u1/w_photo.jpg`));
    expect(signed.pathname).toBe("/private/w_200,h_200,c_cover,q_80,f_webp/u1");
    expect(signed.searchParams.get("exp")).toBe(String(exp));
    expect(signed.searchParams.get("sig")).toBe(expectedSig("private/u1", exp));
  });

  it("keeps the signature when the transform changes", () => {
    const storage = client();
    const a = new URL(storage.getThumbnailUrl(`${BASE}/private/x.jpg`)).searchParams.get("sig");
    const b = new URL(storage.getFullscreenUrl(`${BASE}/private/x.jpg`)).searchParams.get("sig");
    expect(a).toBe(b);
    expect(a).toBe(expectedSig("private/x.jpg", nextUtcMidnight(Date.UTC(2025, 5, 1, 12))));
  });

  it("gives URLs signed either side of midnight exp values 86 400 s apart", () => {
    const before = new URL(client(Date.UTC(2025, 0, 1, 23, 59, 59)).signUrl(`${BASE}/private/a`));
    const after = new URL(client(Date.UTC(2025, 0, 2, 0, 0, 1)).signUrl(`${BASE}/private/a`));
    expect(Number(after.searchParams.get("exp")) - Number(before.searchParams.get("exp"))).toBe(86_400);
  });

  it("encodes the path it builds and sets a transform of truthy options", () => {
    expect(client().getUrl("private/a b/c?d#e.jpg", { width: 100, height: 0, format: "webp" })).toBe(
      `${BASE}/private/w_100,f_webp/a%20b/c%3Fd%23e.jpg`,
    );
  });
});

describe("directUpload", () => {
  const file = new Blob([new Uint8Array(10)], { type: "video/mp4" });
  const ticket = (sizes: number[]) => ({
    mode: "multipart",
    file_path: "chat/c1/f.mp4",
    upload_id: "up-1",
    parts: sizes.map((size, i) => ({ part_number: i + 1, url: `http://127.0.0.1:8082/part/${i + 1}`, size })),
  });

  function serve(sizes: number[], partAnswers: (() => Response)[] = []) {
    net.calls.length = 0;
    net.route = (url) => {
      if (url.endsWith("/presign/direct")) return Response.json(ticket(sizes));
      if (url.endsWith("/complete")) return Response.json({ path: "chat/c1/f.mp4", mimeType: "video/mp4" });
      if (url.endsWith("/abort")) return Response.json({});
      return (partAnswers.shift() ?? (() => new Response(null, { headers: { ETag: '"e"' } })))();
    };
  }

  const posted = () => net.calls.filter((c) => c.url.includes("/api/v1/")).map((c) => c.url.split("/files/")[1]);
  const sleeps: number[] = [];
  const options = () => ({
    filename: "f.mp4",
    channelId: "c1",
    authExpiredText: "expired",
    sleep: (ms: number) => {
      sleeps.push(ms);
      return Promise.resolve();
    },
  });

  beforeEach(() => {
    sleeps.length = 0;
    vi.spyOn(console, "warn").mockImplementation(() => {});
  });

  it("retries a part that fails twice after 1 s and 2 s and completes with every ETag", async () => {
    serve([6, 4], [() => new Response(null, { status: 500 }), () => new Response(null, { status: 503 })]);
    await expect(directUpload(file, options())).resolves.toEqual({ path: "chat/c1/f.mp4", mimeType: "video/mp4" });
    expect(sleeps).toEqual([1000, 2000]);
    const complete = net.calls.find((c) => c.url.endsWith("/complete"));
    expect(JSON.parse(complete?.init.body as string)).toEqual({
      file_path: "chat/c1/f.mp4",
      upload_id: "up-1",
      parts: [
        { part_number: 1, etag: '"e"' },
        { part_number: 2, etag: '"e"' },
      ],
    });
  });

  it("fails a part without an ETag after three attempts and aborts the upload", async () => {
    const bare = () => new Response(null, { status: 200 });
    serve([10], [bare, bare, bare]);
    await expect(directUpload(file, options())).rejects.toThrow("Part 1: no ETag (CORS expose?)");
    expect(posted()).toEqual(["presign/direct", "upload/direct/abort"]);
  });

  it.each([
    ["part sizes that do not add up to the file size", [6, 3]],
    ["a part size larger than the rest of the file", [6, 6]],
  ])("fails on %s before any part is sent", async (_name, sizes) => {
    serve(sizes);
    await expect(directUpload(file, options())).rejects.toThrow(/add up/);
    expect(posted()).toEqual(["presign/direct", "upload/direct/abort"]);
  });

  it("fails on a short read of a part", async () => {
    serve([10]);
    const short = new Blob([new Uint8Array(10)]);
    vi.spyOn(short, "slice").mockReturnValue(new Blob([new Uint8Array(7)]));
    await expect(directUpload(short, options())).rejects.toThrow("Part 1: read 7 of 10 bytes");
  });

  it("aborts on cancellation and fails with an AbortError", async () => {
    serve([6, 4]);
    const controller = new AbortController();
    const upload = directUpload(file, {
      ...options(),
      signal: controller.signal,
      onProgress: () => controller.abort(),
    });
    await expect(upload).rejects.toMatchObject({ name: "AbortError", message: "Upload cancelled" });
    expect(posted()).toEqual(["presign/direct", "upload/direct/abort"]);
  });
});
