import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startStandins } from "./index.ts";
import type { Standins } from "./index.ts";
import { byteRangeOf } from "./storage/byteRange.ts";
import { nextUtcMidnight, signedPath, signStorageUrl, storageSignature } from "./storage/signing.ts";

describe("storage signatures", () => {
  it("match an independently computed HMAC-SHA-256", () => {
    // printf 'files/a/b.png1700000000' | openssl dgst -sha256 -hmac <key> -binary | base64url
    expect(storageSignature("halvoren_local_signing_key_00000001", "files/a/b.png", 1700000000)).toBe(
      "QNb0IwHVh4XBhbbuKUiU8PlMmv08nixMLqnaXESe0Xo",
    );
  });

  it.each([
    ["files/a/b.png", "files/a/b.png"],
    ["files/w_200,h_200,c_cover,q_80,f_webp/a/b.png", "files/a/b.png"],
    ["files/a/w_1.png", "files/a"],
    ["files/a/my%20photo.png", "files/a/my%20photo.png"],
  ])("sign %s as %s", (path, signed) => {
    expect(signedPath(path)).toBe(signed);
  });

  it.each([
    ["2024-05-01T23:59:59Z", "2024-05-02T00:00:00Z"],
    ["2024-05-02T00:00:01Z", "2024-05-03T00:00:00Z"],
    ["2024-12-31T12:00:00Z", "2025-01-01T00:00:00Z"],
  ])("expire a URL signed at %s at %s", (signedAt, expiry) => {
    expect(nextUtcMidnight(new Date(signedAt))).toBe(Date.parse(expiry) / 1000);
  });
});

describe("byte ranges", () => {
  it.each([
    // header, for an object of 12 bytes
    [undefined, null],
    ["bytes=0-", { start: 0, end: 11 }],
    ["bytes=0-3", { start: 0, end: 3 }],
    ["bytes=4-100", { start: 4, end: 11 }],
    ["bytes=-5", { start: 7, end: 11 }],
    ["bytes=-50", { start: 0, end: 11 }],
    ["bytes=12-", "unsatisfiable"],
    ["bytes=-0", "unsatisfiable"],
    ["bytes=5-2", null],
    ["bytes=0-1,4-5", null],
    ["items=0-1", null],
    ["bytes=-", null],
  ] as const)("%s reads %j", (header, range) => {
    expect(byteRangeOf(header, 12)).toEqual(range);
  });
});

describe("storage server", () => {
  let standins: Standins;
  const bytes = Buffer.from("stored bytes");
  const key = () => standins.options.storageSigningKey;
  const objectUrl = () => `${standins.urls.storage}/files/chat/c1/photo.png`;

  beforeAll(async () => {
    standins = await startStandins();
    standins.store.put("files/chat/c1/photo.png", bytes, "image/png");
    standins.store.put("public/logo.png", bytes, "image/png");
  });
  afterAll(() => standins.stop());

  function edit(url: string, change: (url: URL) => void): string {
    const parsed = new URL(url);
    change(parsed);
    return parsed.toString();
  }

  it.each([
    ["a valid signature", () => signStorageUrl(objectUrl(), key()), 200, undefined],
    [
      "a transform segment added after signing",
      () => signStorageUrl(objectUrl(), key()).replace("/files/", "/files/w_200,h_200,c_cover,q_80,f_webp/"),
      200,
      undefined,
    ],
    ["a public path without a signature", () => `${standins.urls.storage}/public/logo.png`, 200, undefined],
    ["no signature", objectUrl, 403, "signature_missing"],
    [
      "a tampered signature",
      () => edit(signStorageUrl(objectUrl(), key()), (url) => url.searchParams.set("sig", "A".repeat(43))),
      403,
      "signature_invalid",
    ],
    [
      "another path",
      () => signStorageUrl(objectUrl(), key()).replace("photo.png", "other.png"),
      403,
      "signature_invalid",
    ],
    [
      "a later expiry than signed",
      () =>
        edit(signStorageUrl(objectUrl(), key()), (url) =>
          url.searchParams.set("exp", String(Number(url.searchParams.get("exp")) + 86400)),
        ),
      403,
      "signature_invalid",
    ],
    ["another key", () => signStorageUrl(objectUrl(), "another_signing_key_000000000000000"), 403, "signature_invalid"],
    [
      "an expired signature",
      () => signStorageUrl(objectUrl(), key(), new Date(Date.now() - 2 * 86400_000)),
      403,
      "signature_expired",
    ],
  ])("answers %s with %i", async (_name, url, status, error) => {
    const response = await fetch(url());
    expect(response.status).toBe(status);
    if (status === 200) expect(Buffer.from(await response.arrayBuffer())).toEqual(bytes);
    else expect(((await response.json()) as { error: string }).error).toBe(error);
  });

  it.each([
    // Range header, status, body, Content-Range
    ["bytes=0-5", 206, "stored", "bytes 0-5/12"],
    ["bytes=7-", 206, "bytes", "bytes 7-11/12"],
    ["bytes=-5", 206, "bytes", "bytes 7-11/12"],
    ["bytes=12-20", 416, "", "bytes */12"],
    ["bytes=0-1,3-4", 200, "stored bytes", null],
  ])("answers Range %s with %i", async (range, status, body, contentRange) => {
    const response = await fetch(signStorageUrl(objectUrl(), key()), { headers: { Range: range } });
    expect(response.status).toBe(status);
    expect(await response.text()).toBe(body);
    expect(response.headers.get("content-range")).toBe(contentRange);
    expect(response.headers.get("accept-ranges")).toBe("bytes");
  });

  it("answers 404 for a signed path that holds nothing", async () => {
    expect((await fetch(signStorageUrl(`${standins.urls.storage}/files/none.png`, key()))).status).toBe(404);
  });

  it("serves objects that the control API places, until it removes them", async () => {
    const control = (method: string, route: string, body?: unknown) =>
      fetch(`${standins.urls.control}${route}`, {
        method,
        headers: { "Content-Type": "application/json" },
        body: body === undefined ? null : JSON.stringify(body),
      });
    const url = `${standins.urls.storage}/public/fonts/manifest.json`;
    const placed = await control("POST", "/storage/object", {
      path: "public/fonts/manifest.json",
      content_type: "application/json",
      base64: Buffer.from('{"fonts":[]}').toString("base64"),
    });
    expect(placed.status).toBe(200);
    const served = await fetch(url);
    expect(served.headers.get("content-type")).toBe("application/json");
    expect(await served.text()).toBe('{"fonts":[]}');

    const removed = await control("DELETE", "/storage/object?path=public%2Ffonts%2Fmanifest.json");
    expect(await removed.json()).toEqual({ removed: true });
    expect((await fetch(url)).status).toBe(404);
    expect(
      (await control("POST", "/storage/object", { path: "public/../x", content_type: "a/b", base64: "" })).status,
    ).toBe(400);
  });
});
