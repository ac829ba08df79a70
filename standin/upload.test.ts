import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { SEED, startStandins } from "./index.ts";
import type { Standins } from "./index.ts";
import { etagOf } from "./objects/store.ts";
import type { DirectUploadTicket, UploadTicket } from "./records.ts";
import { signStorageUrl } from "./storage/signing.ts";
import { accessTokenFor } from "./testing/session.ts";

let standins: Standins;
let aliceToken: string;
let bobToken: string;

beforeAll(async () => {
  standins = await startStandins({ multipartThreshold: 10, partSize: 4 });
  aliceToken = await accessTokenFor(standins, SEED.users.alice);
  bobToken = await accessTokenFor(standins, SEED.users.bob);
});
afterAll(() => standins.stop());

function api(path: string, body: unknown, token = aliceToken): Promise<Response> {
  return fetch(`${standins.urls.api}/api/v1/files/${path}`, {
    method: "POST",
    headers: { "Content-Type": "application/json", Authorization: `Bearer ${token}` },
    body: JSON.stringify(body),
  });
}

async function apiJson<T>(path: string, body: unknown, token = aliceToken): Promise<T> {
  const response = await api(path, body, token);
  expect(response.status).toBe(200);
  return (await response.json()) as T;
}

async function stored(path: string): Promise<Buffer> {
  const response = await fetch(signStorageUrl(`${standins.urls.storage}/${path}`, standins.options.storageSigningKey));
  expect(response.status).toBe(200);
  return Buffer.from(await response.arrayBuffer());
}

/** The smallest header a PNG reader needs: signature and the IHDR size. */
function pngHeader(width: number, height: number): Buffer {
  const bytes = Buffer.alloc(33);
  Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]).copy(bytes);
  bytes.write("IHDR", 12, "ascii");
  bytes.writeUInt32BE(width, 16);
  bytes.writeUInt32BE(height, 20);
  return bytes;
}

const FILE = Buffer.from("0123456789ABCDEFGHIJ");

async function startMultipart(
  size = FILE.length,
): Promise<DirectUploadTicket & { parts: NonNullable<DirectUploadTicket["parts"]>; upload_id: string }> {
  const ticket = await apiJson<DirectUploadTicket>("presign/direct", {
    filename: "big file.bin",
    channel_id: SEED.channels.aliceBob,
    content_type: "application/octet-stream",
    size,
  });
  if (ticket.mode !== "multipart" || ticket.parts === undefined || ticket.upload_id === undefined)
    throw new Error("not a multipart ticket");
  return { ...ticket, parts: ticket.parts, upload_id: ticket.upload_id };
}

async function putParts(ticket: {
  parts: { part_number: number; url: string; size: number }[];
}): Promise<{ part_number: number; etag: string }[]> {
  const done = [];
  let offset = 0;
  for (const part of ticket.parts) {
    const response = await fetch(part.url, { method: "PUT", body: FILE.subarray(offset, offset + part.size) });
    offset += part.size;
    expect(response.status).toBe(200);
    done.push({ part_number: part.part_number, etag: response.headers.get("etag") ?? "" });
  }
  return done;
}

describe("pre-signed form upload", () => {
  it("stores the file and answers its path and pixel size", async () => {
    const ticket = await apiJson<UploadTicket>("presign", { filename: "me.png", type: "avatar" });
    expect(ticket.file_path).toMatch(/^files\/avatar\/[0-9a-f-]{36}\/me\.png$/);
    const form = new FormData();
    form.append("file", new Blob([new Uint8Array(pngHeader(3, 2))], { type: "image/png" }), "me.png");
    const response = await fetch(ticket.upload_url, { method: "PUT", body: form });
    expect(await response.json()).toEqual({
      data: { path: ticket.file_path, width: 3, height: 2, mimeType: "image/png" },
    });
    expect(await stored(ticket.file_path)).toEqual(pngHeader(3, 2));
  });
});

describe("direct upload", () => {
  it("a small file goes in one PUT, then completes", async () => {
    const ticket = await apiJson<DirectUploadTicket>("presign/direct", {
      filename: "notes.txt",
      channel_id: SEED.channels.aliceBob,
      content_type: "text/plain",
      size: 8,
    });
    expect(ticket).toMatchObject({ mode: "single", content_type: "text/plain" });
    const put = await fetch(ticket.upload_url, {
      method: "PUT",
      headers: { "Content-Type": "text/plain" },
      body: "8 bytes!",
    });
    expect(put.headers.get("etag")).toMatch(/^"[0-9a-f]{32}"$/);
    expect(await apiJson("upload/direct/complete", { file_path: ticket.file_path })).toEqual({
      path: ticket.file_path,
      mimeType: "text/plain",
    });
    expect((await stored(ticket.file_path)).toString()).toBe("8 bytes!");
  });

  it("a large file goes in parts whose ETags complete it, readable cross-origin", async () => {
    const ticket = await startMultipart();
    expect(ticket.parts.map((part) => part.size)).toEqual([4, 4, 4, 4, 4]);

    const preflight = await fetch(ticket.parts[0]?.url ?? "", {
      method: "OPTIONS",
      headers: { Origin: "shell://localhost", "Access-Control-Request-Method": "PUT" },
    });
    expect(preflight.status).toBe(204);
    expect(preflight.headers.get("access-control-allow-methods")).toContain("PUT");
    const put = await fetch(ticket.parts[0]?.url ?? "", {
      method: "PUT",
      headers: { Origin: "shell://localhost" },
      body: FILE.subarray(0, 4),
    });
    expect(put.headers.get("access-control-allow-origin")).toBe("shell://localhost");
    expect(put.headers.get("access-control-expose-headers")).toContain("ETag");

    const parts = await putParts(ticket);
    const answer = await apiJson("upload/direct/complete", {
      file_path: ticket.file_path,
      upload_id: ticket.upload_id,
      parts,
    });
    expect(answer).toEqual({ path: ticket.file_path, mimeType: "application/octet-stream" });
    expect(await stored(ticket.file_path)).toEqual(FILE);
  });

  it.each([
    [
      "a wrong ETag",
      (parts: { part_number: number; etag: string }[]) => parts.map((p, i) => (i === 1 ? { ...p, etag: '"0"' } : p)),
    ],
    ["parts out of order", (parts: { part_number: number; etag: string }[]) => [...parts].reverse()],
    [
      "a missing part number",
      (parts: { part_number: number; etag: string }[]) => [...parts, { part_number: 9, etag: '"0"' }],
    ],
  ])("refuses to complete with %s", async (_name, change) => {
    const ticket = await startMultipart();
    const parts = await putParts(ticket);
    const response = await api("upload/direct/complete", {
      file_path: ticket.file_path,
      upload_id: ticket.upload_id,
      parts: change(parts),
    });
    expect(response.status).toBe(400);
  });

  it("abort discards the upload and logs which one", async () => {
    const ticket = await startMultipart();
    await putParts({ parts: ticket.parts.slice(0, 1) });
    expect(
      (await api("upload/direct/abort", { file_path: ticket.file_path, upload_id: ticket.upload_id })).status,
    ).toBe(200);
    expect(
      standins.control.readLog().find((entry) => entry.path === "/api/v1/files/upload/direct/abort"),
    ).toMatchObject({ status: 200, detail: { file_path: ticket.file_path, upload_id: ticket.upload_id } });
    expect((await fetch(ticket.parts[1]?.url ?? "", { method: "PUT", body: "late" })).status).toBe(404);
    expect(
      (await api("upload/direct/complete", { file_path: ticket.file_path, upload_id: ticket.upload_id, parts: [] }))
        .status,
    ).toBe(404);
  });

  it.each([
    ["another part number", (url: URL) => url.searchParams.set("partNumber", "2")],
    [
      "a later expiry",
      (url: URL) => url.searchParams.set("expires", String(Number(url.searchParams.get("expires")) + 60)),
    ],
    ["no signature", (url: URL) => url.searchParams.delete("signature")],
    ["another object", (url: URL) => (url.pathname += "x")],
  ])("refuses a part URL with %s", async (_name, change) => {
    const ticket = await startMultipart();
    const url = new URL(ticket.parts[0]?.url ?? "");
    change(url);
    expect((await fetch(url, { method: "PUT", body: "abcd" })).status).toBe(403);
  });

  it.each([
    [
      "a pre-sign for a channel the user is not in",
      () => api("presign/direct", { filename: "x", channel_id: SEED.channels.aliceSelf, size: 1 }, bobToken),
      403,
    ],
    ["a pre-sign without a token", () => api("presign", { filename: "x" }, ""), 401],
    [
      "completing someone else's upload",
      async () => {
        const ticket = await startMultipart();
        return api(
          "upload/direct/complete",
          { file_path: ticket.file_path, upload_id: ticket.upload_id, parts: [] },
          bobToken,
        );
      },
      403,
    ],
  ])("refuses %s", async (_name, request, status) => {
    expect((await request()).status).toBe(status);
  });
});

describe("upload URL expiry", () => {
  let shortLived: Standins;
  beforeAll(async () => {
    shortLived = await startStandins({ uploadUrlTtl: 0 });
  });
  afterAll(() => shortLived.stop());

  it("refuses a PUT after the URL's expiry", async () => {
    const token = await accessTokenFor(shortLived, SEED.users.alice);
    const response = await fetch(`${shortLived.urls.api}/api/v1/files/presign/direct`, {
      method: "POST",
      headers: { "Content-Type": "application/json", Authorization: `Bearer ${token}` },
      body: JSON.stringify({
        filename: "a.txt",
        channel_id: SEED.channels.aliceBob,
        content_type: "text/plain",
        size: 1,
      }),
    });
    const ticket = (await response.json()) as DirectUploadTicket;
    const put = await fetch(ticket.upload_url, { method: "PUT", body: "a" });
    expect(put.status).toBe(403);
    expect(((await put.json()) as { error_description: string }).error_description).toContain("expired");
  });
});

describe("object store failure rules and CORS switch (control API)", () => {
  const control = (method: string, path: string, body?: unknown) =>
    fetch(`${standins.urls.control}${path}`, {
      method,
      headers: { "Content-Type": "application/json" },
      body: body === undefined ? null : JSON.stringify(body),
    });

  afterEach(async () => {
    expect((await control("DELETE", "/objects/fail")).status).toBe(200);
    expect((await control("POST", "/objects/cors", { enabled: true })).status).toBe(200);
  });

  /** The status of each PUT and whether it carried an ETag. */
  async function answers(url: string, bytes: Buffer, count: number): Promise<[number, boolean][]> {
    const seen: [number, boolean][] = [];
    for (let i = 0; i < count; i++) {
      const response = await fetch(url, { method: "PUT", body: new Uint8Array(bytes) });
      await response.arrayBuffer();
      seen.push([response.status, response.headers.get("etag") !== null]);
    }
    return seen;
  }

  it.each([
    ["an error status for two PUTs of one part", { part_number: 2, status: 503, times: 2 }, 2, [503, 503, 200]],
    ["500 when the rule names no status", { path_contains: "big_file", times: 1 }, 1, [500, 200]],
    ["nothing for another part", { part_number: 3, status: 500, times: 1 }, 2, [200]],
    ["nothing for another path", { path_contains: "notes", status: 500, times: 1 }, 1, [200]],
  ])("plays %s", async (_name, rule, partNumber, statuses) => {
    const ticket = await startMultipart();
    expect((await control("POST", "/objects/fail", rule)).status).toBe(200);
    const part = ticket.parts[partNumber - 1];
    const offset = (partNumber - 1) * 4;
    const seen = await answers(part?.url ?? "", FILE.subarray(offset, offset + 4), statuses.length);
    expect(seen).toEqual(statuses.map((status) => [status, status === 200]));
  });

  it("answers without an ETag but keeps the part, so the upload still completes", async () => {
    const ticket = await startMultipart();
    expect((await control("POST", "/objects/fail", { part_number: 2, omit_etag: true, times: 1 })).status).toBe(200);
    const parts = await putParts(ticket);
    expect(parts.map((part) => part.etag !== "")).toEqual([true, false, true, true, true]);
    const listed = parts.map((part, i) => ({ ...part, etag: etagOf(FILE.subarray(i * 4, i * 4 + 4)) }));
    await apiJson("upload/direct/complete", {
      file_path: ticket.file_path,
      upload_id: ticket.upload_id,
      parts: listed,
    });
    expect(await stored(ticket.file_path)).toEqual(FILE);
  });

  it("holds a PUT under a delay rule, then stores it as usual", async () => {
    const ticket = await startMultipart();
    expect((await control("POST", "/objects/fail", { part_number: 1, delay_ms: 500, times: 1 })).status).toBe(200);
    const order: string[] = [];
    const put = (index: number) =>
      answers(ticket.parts[index]?.url ?? "", FILE.subarray(index * 4, index * 4 + 4), 1).then((seen) => {
        order.push(`part ${index + 1}`);
        return seen;
      });
    const held = put(0);
    expect(await put(1)).toEqual([[200, true]]);
    expect(await held).toEqual([[200, true]]);
    expect(order).toEqual(["part 2", "part 1"]);
  });

  it("refuses a PUT that carries an Authorization header besides its signature", async () => {
    const ticket = await startMultipart();
    const url = ticket.parts[0]?.url ?? "";
    const put = (headers: Record<string, string>) =>
      fetch(url, { method: "PUT", headers, body: FILE.subarray(0, 4) }).then((response) => response.status);
    expect(await put({ Authorization: `Bearer ${aliceToken}` })).toBe(400);
    expect(await put({})).toBe(200);
  });

  it("drops cleared rules", async () => {
    const ticket = await startMultipart();
    expect((await control("POST", "/objects/fail", { status: 500, times: 5 })).status).toBe(200);
    expect((await control("DELETE", "/objects/fail")).status).toBe(200);
    expect(await answers(ticket.parts[0]?.url ?? "", FILE.subarray(0, 4), 1)).toEqual([[200, true]]);
  });

  it("refuses preflights and leaves out CORS headers while CORS is off", async () => {
    const ticket = await startMultipart();
    const url = ticket.parts[0]?.url ?? "";
    const preflight = () =>
      fetch(url, {
        method: "OPTIONS",
        headers: { Origin: "shell://localhost", "Access-Control-Request-Method": "PUT" },
      });
    expect((await control("POST", "/objects/cors", { enabled: false })).status).toBe(200);
    const refused = await preflight();
    expect(refused.status).toBe(403);
    expect(refused.headers.get("access-control-allow-origin")).toBeNull();
    const put = await fetch(url, {
      method: "PUT",
      headers: { Origin: "shell://localhost" },
      body: FILE.subarray(0, 4),
    });
    expect(put.status).toBe(200);
    expect(put.headers.get("access-control-allow-origin")).toBeNull();
    expect(put.headers.get("access-control-expose-headers")).toBeNull();

    expect((await control("POST", "/objects/cors", { enabled: true })).status).toBe(200);
    const allowed = await preflight();
    expect(allowed.status).toBe(204);
    expect(allowed.headers.get("access-control-allow-origin")).toBe("shell://localhost");
  });

  it.each([
    ["/objects/fail", {}],
    ["/objects/fail", { times: 0 }],
    ["/objects/fail", { times: 1, status: 200 }],
    ["/objects/fail", { times: 1, part_number: "2" }],
    ["/objects/fail", { times: 1, omit_etag: "yes" }],
    ["/objects/fail", { times: 1, delay_ms: -1 }],
    ["/objects/cors", {}],
    ["/objects/cors", { enabled: "false" }],
  ])("refuses POST %s with %j", async (path, body) => {
    expect((await control("POST", path, body)).status).toBe(400);
  });
});
