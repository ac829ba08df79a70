// What tests of attachments use: a message carrying real files (stored on
// the storage server, pushed to the members), storage GETs that fail or
// trickle, and the web site origin serving placed pictures.
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { SEED, startStandins, type Standins } from "./index.ts";
import { signStorageUrl } from "./storage/signing.ts";
import { connectAs } from "./testing/session.ts";
import type { TestSocket } from "./testing/socketClient.ts";

const { alice, bob, carol } = SEED.users;
const CHANNEL = SEED.channels.aliceBob;
const PDF = Buffer.from("%PDF-1.4 tiny");
const STILL = Buffer.from("jpeg still");

let standins: Standins;
let aliceSocket: TestSocket;

beforeAll(async () => {
  standins = await startStandins();
  aliceSocket = await connectAs(standins, alice);
});
afterAll(async () => {
  aliceSocket.close();
  await standins.stop();
});

async function control(method: string, path: string, body?: unknown): Promise<{ status: number; answer: unknown }> {
  const response = await fetch(`${standins.urls.control}${path}`, {
    method,
    headers: { "content-type": "application/json" },
    ...(body === undefined ? {} : { body: JSON.stringify(body) }),
  });
  return { status: response.status, answer: await response.json() };
}

const storageUrl = (path: string) =>
  signStorageUrl(`${standins.urls.storage}/${path}`, standins.options.storageSigningKey);

interface SentAttachment {
  type: string;
  mime_type: string;
  original_url: string;
  thumbnail_url: string;
  filename: string;
  size: number;
  width?: number;
}

describe("POST /message/files", () => {
  it("stores each file and its still, and pushes the message with their attachments", async () => {
    const { status, answer } = await control("POST", "/message/files", {
      channel_id: CHANNEL,
      sender_id: bob,
      type: "album",
      files: [
        { name: "report.pdf", content_type: "application/pdf", base64: PDF.toString("base64") },
        {
          name: "clip.mp4",
          content_type: "video/mp4",
          base64: Buffer.from("mp4").toString("base64"),
          width: 1920,
          height: 1080,
          thumbnail: { name: "clip_thumb.jpg", content_type: "image/jpeg", base64: STILL.toString("base64") },
        },
      ],
    });
    expect(status).toBe(200);
    const message = (answer as { message: { id: string; attachments: SentAttachment[] } }).message;
    const [pdf, clip] = message.attachments;
    expect(pdf).toMatchObject({ type: "file", mime_type: "application/pdf", filename: "report.pdf", size: PDF.length });
    expect(clip).toMatchObject({ type: "video", width: 1920, filename: "clip.mp4" });
    expect(Buffer.from(await (await fetch(storageUrl(pdf.original_url))).arrayBuffer())).toEqual(PDF);
    expect(Buffer.from(await (await fetch(storageUrl(clip.thumbnail_url))).arrayBuffer())).toEqual(STILL);
    const pushed = await aliceSocket.push("message.new");
    expect(pushed.payload).toMatchObject({ message: { id: message.id } });
  });

  it.each([
    ["a sender who is not a member", { sender_id: carol }, 403],
    ["no files", { files: [] }, 400],
    ["a name with a folder", { files: [{ name: "a/b.pdf", content_type: "application/pdf", base64: "" }] }, 400],
  ])("refuses %s", async (_name, change, expected) => {
    const body = {
      channel_id: CHANNEL,
      sender_id: bob,
      files: [{ name: "x.pdf", content_type: "application/pdf", base64: "" }],
      ...change,
    };
    expect((await control("POST", "/message/files", body)).status).toBe(expected);
  });
});

describe("storage faults", () => {
  const path = "chat/faults/big.bin";
  const bytes = Buffer.alloc(64 * 1024, 7);
  beforeAll(() => standins.store.put(path, bytes, "application/octet-stream"));

  it("answers a fault status for the matching GETs, then the object again", async () => {
    await control("POST", "/storage/fail", { path_contains: "faults/", status: 404, times: 1 });
    expect((await fetch(storageUrl(path))).status).toBe(404);
    expect((await fetch(storageUrl(path))).status).toBe(200);
  });

  it("sends a slow body in pieces, every byte in the end", async () => {
    await control("POST", "/storage/fail", {
      path_contains: "big.bin",
      chunk_bytes: 16 * 1024,
      chunk_delay_ms: 20,
      times: 1,
    });
    const response = await fetch(storageUrl(path));
    const reader = response.body!.getReader();
    let reads = 0;
    let total = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      reads += 1;
      total += value.length;
    }
    expect(total).toBe(bytes.length);
    expect(reads).toBeGreaterThanOrEqual(4);
  });

  it("lets a cleared rule lapse", async () => {
    await control("POST", "/storage/fail", { status: 500, times: 5 });
    await control("DELETE", "/storage/fail");
    expect((await fetch(storageUrl(path))).status).toBe(200);
  });
});

describe("the web site origin", () => {
  it("serves a placed picture from another origin than storage, and 404 for anything else", async () => {
    const { answer } = await control("POST", "/site/file", {
      path: "/images/preview.png",
      content_type: "image/png",
      base64: Buffer.from("png").toString("base64"),
    });
    const url = (answer as { url: string }).url;
    expect(new URL(url).origin).not.toBe(new URL(standins.urls.storage).origin);
    const response = await fetch(url);
    expect(response.headers.get("content-type")).toBe("image/png");
    expect(await response.text()).toBe("png");
    expect((await fetch(new URL("/images/other.png", url))).status).toBe(404);
  });
});
