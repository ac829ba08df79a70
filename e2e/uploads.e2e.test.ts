// Uploads from the real program's page to the object store stand-in. The
// page's upload path tries the web view's own fetch and, when the web view
// refuses the request (the store answers without CORS headers), sends the
// same bytes through the shell's HTTP client. Checked in WebKitGTK itself:
// what its fetch does with and without CORS, the shell path on its own, and
// the page's upload code run in the page with CORS off.
import { createHash, randomBytes } from "node:crypto";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { SEED, startStandins, type Standins } from "../standin/index.ts";
import { localRunOptions } from "../standin/options.ts";
import { accessTokenFor } from "../standin/testing/session.ts";
import { waitForBridge } from "./harness/bridge.js";
import { servePageModule, type ServedModule } from "./harness/pageModule.js";
import { useTestSession } from "./harness/vitest.js";
import type { WebDriverSession } from "./harness/webdriver.js";

const session = useTestSession();
let standins: Standins;
let driven: WebDriverSession;
let token: string;
let probe: ServedModule;

beforeAll(async () => {
  probe = await servePageModule("e2e/fixtures/upload-probe/probe.ts");
  const { ports, ...options } = localRunOptions(SEED.users.alice);
  standins = await startStandins({ ...options, ports });
  token = await accessTokenFor(standins, SEED.users.alice);
  driven = await session().openProgram();
  await waitForBridge(driven);
});
afterAll(async () => {
  await standins?.stop();
  await probe?.stop();
});

interface Ticket {
  upload_url: string;
  file_path: string;
}

async function singleUploadTicket(size: number): Promise<Ticket> {
  const response = await fetch(`${standins.urls.api}/api/v1/files/presign/direct`, {
    method: "POST",
    headers: { Authorization: `Bearer ${token}`, "Content-Type": "application/json" },
    body: JSON.stringify({ filename: "clip.bin", channel_id: SEED.channels.aliceBob, size }),
  });
  expect(response.status).toBe(200);
  return (await response.json()) as Ticket;
}

type PageAnswer = { ok: true; status: number; etag: string | null } | { ok: false; error: string };

// Runs in the page: a PUT of `bytes` (base64) by the web view's fetch.
const WEB_VIEW_PUT = `
const [url, base64, done] = arguments;
const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
fetch(url, { method: "PUT", body: bytes, headers: { "Content-Type": "application/octet-stream" } }).then(
  (response) => done({ ok: true, status: response.status, etag: response.headers.get("ETag") }),
  (error) => done({ ok: false, error: String(error && error.name) + ": " + String(error && error.message) }),
);`;

// Runs in the page: the same PUT through the shell's HTTP client, the
// commands the page's shell fetch sends.
const SHELL_PUT = `
const [url, base64, done] = arguments;
const shell = window.__SHELL_INTERNALS__;
const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
const clientConfig = { method: "PUT", url, headers: [["content-type", "application/octet-stream"]], maxRedirections: 0 };
shell.invokeBytes("plugin:http|fetch", { clientConfig }, bytes.buffer)
  .then((rid) => shell.invoke("plugin:http|fetch_send", { rid }).then((head) => {
    shell.invoke("plugin:http|fetch_cancel_body", { rid }).catch(() => {});
    const etag = head.headers.find(([name]) => name.toLowerCase() === "etag");
    done({ ok: true, status: head.status, etag: etag ? etag[1] : null });
  }))
  .catch((error) => done({ ok: false, error: String(error) }));`;

async function put(script: string, url: string, bytes: Buffer): Promise<PageAnswer> {
  return (await driven.executeAsync(script, [url, bytes.toString("base64")])) as PageAnswer;
}

function sha256(bytes: Buffer): string {
  return createHash("sha256").update(bytes).digest("hex");
}

function storedSha256(path: string): string | null {
  const stored = standins.store.objects.get(path);
  return stored === undefined ? null : sha256(stored.bytes);
}

describe("an upload from the page", () => {
  it("with CORS on, the web view's own fetch stores the bytes and can read the ETag", async () => {
    const bytes = randomBytes(48 * 1024);
    const ticket = await singleUploadTicket(bytes.length);
    const answer = await put(WEB_VIEW_PUT, ticket.upload_url, bytes);
    expect(answer).toMatchObject({ ok: true, status: 200 });
    expect(answer.ok && answer.etag).toMatch(/^"[0-9a-f]+"$/);
    expect(storedSha256(ticket.file_path)).toBe(sha256(bytes));
  });

  it("with CORS off, the web view's fetch fails and the shell path stores the bytes with their ETag", async () => {
    standins.control.setObjectCors(false);
    try {
      const bytes = randomBytes(48 * 1024);
      const ticket = await singleUploadTicket(bytes.length);
      // The failure the page's upload path falls back on: a rejected fetch, not an HTTP answer.
      expect(await put(WEB_VIEW_PUT, ticket.upload_url, bytes)).toMatchObject({ ok: false });

      const answer = await put(SHELL_PUT, ticket.upload_url, bytes);
      expect(answer).toMatchObject({ ok: true, status: 200 });
      expect(answer.ok && answer.etag).toMatch(/^"[0-9a-f]+"$/);
      expect(storedSha256(ticket.file_path)).toBe(sha256(bytes));
    } finally {
      standins.control.setObjectCors(true);
    }
  });
});

describe("the page's upload code in the program", () => {
  it("uploads through the shell's HTTP client when the object store sends no CORS headers", async () => {
    standins.control.setObjectCors(false);
    try {
      const bytes = randomBytes(96 * 1024);
      const answer = (await driven.executeAsync(
        `const [url, base64, channel, token, done] = arguments;
         import(url)
           .then((probe) => probe.uploadFromPage(base64, channel, token))
           .then((result) => done({ ok: true, ...result }), (error) => done({ ok: false, error: String(error) }));`,
        [probe.url, bytes.toString("base64"), SEED.channels.aliceBob, token],
      )) as { ok: true; path: string; warnings: string[] } | { ok: false; error: string };

      expect(answer).toMatchObject({ ok: true });
      if (!answer.ok) return;
      expect(answer.warnings.some((line) => line.includes("falling back to the slower shell fetch"))).toBe(true);
      expect(storedSha256(answer.path)).toBe(sha256(bytes));
    } finally {
      standins.control.setObjectCors(true);
    }
  });
});
