import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";

import { initTranslator } from "../appearance/i18n";
import type { Attachment, Message } from "../server/records";
import { StorageClient } from "../server/storage";
import { collectChannelMedia, galleryHandOff, galleryItems, MAX_MEDIA_PAGES, type MediaRpc } from "./channelGallery";
import { msg } from "./testing/messages";

const BASE = "http://127.0.0.1:8081";

beforeAll(async () => {
  StorageClient.client().initialize(BASE);
  await initTranslator("en");
});
afterEach(() => {
  vi.restoreAllMocks();
});

function photo(n: number, fields: Partial<Attachment> = {}): Attachment {
  return {
    id: `a${n}`,
    type: "image",
    mime_type: "image/jpeg",
    original_url: `chat/c1/p${n}.jpg`,
    thumbnail_url: "",
    filename: `p${n}.jpg`,
    size: 1,
    ...fields,
  };
}

const mediaMessage = (n: number) => msg(n, { type: "image", content: "", attachments: [photo(n)] });

interface MediaCall {
  offset: number;
  limit: number;
}

/** A server answering each page with `page(offset)`; the calls are recorded. */
function mediaServer(page: (offset: number) => { messages?: unknown; has_more?: unknown } | Error) {
  const calls: MediaCall[] = [];
  const realtime = {
    rpc: (method: string, params: { offset: number; limit: number }) => {
      expect(method).toBe("getChannelMedia");
      calls.push({ offset: params.offset, limit: params.limit });
      const answer = page(params.offset);
      return answer instanceof Error ? Promise.reject(answer) : Promise.resolve(answer);
    },
  } as unknown as MediaRpc;
  return { realtime, calls };
}

/** A channel of `total` media messages, served in pages. */
function channelOf(total: number) {
  const all = Array.from({ length: total }, (_, i) => mediaMessage(i + 1));
  return mediaServer((offset) => {
    const messages = all.slice(offset, offset + 100);
    return { messages, has_more: offset + messages.length < total };
  });
}

describe("collecting the channel's media", () => {
  it("asks for 250 media in three pages of 100, 100 and 50", async () => {
    const server = channelOf(250);
    const messages = await collectChannelMedia(server.realtime, "c1");
    expect(server.calls).toEqual([
      { offset: 0, limit: 100 },
      { offset: 100, limit: 100 },
      { offset: 200, limit: 100 },
    ]);
    expect(messages.map((m) => m.id)).toEqual(Array.from({ length: 250 }, (_, i) => msg(i + 1).id));
  });

  it.each([
    { name: "an empty page that says there is more", page: () => ({ messages: [], has_more: true }) },
    { name: "an answer without its list", page: () => ({ has_more: true }) },
  ])("stops at $name", async ({ page }) => {
    const server = mediaServer(page);
    expect(await collectChannelMedia(server.realtime, "c1")).toEqual([]);
    expect(server.calls).toHaveLength(1);
  });

  it(`stops after ${MAX_MEDIA_PAGES} pages of a server that always says there is more`, async () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const server = mediaServer((offset) => ({ messages: [mediaMessage(offset + 1)], has_more: true }));
    const messages = await collectChannelMedia(server.realtime, "c1");
    expect(server.calls).toHaveLength(MAX_MEDIA_PAGES);
    expect(messages).toHaveLength(MAX_MEDIA_PAGES);
  });
});

describe("the gallery's hand-over", () => {
  it("opens at the clicked picture among all of the channel's media", async () => {
    const handOff = await galleryHandOff(channelOf(250).realtime, "c1", "a150", []);
    expect(handOff?.items).toHaveLength(250);
    expect(handOff?.index).toBe(149);
  });

  it("carries absolute URLs for the pictures, their stills and only pictures and videos", () => {
    const message = msg(1, {
      type: "album",
      sender: null,
      attachments: [
        photo(1),
        photo(2, {
          type: "video",
          mime_type: "video/mp4",
          original_url: "/chat/c1/p2.mp4",
          thumbnail_url: "chat/c1/p2.jpg",
        }),
        photo(3, { type: "file", mime_type: "application/pdf" }),
        photo(4, { type: "", mime_type: "image/png", original_url: "https://cdn.example.org/p4.png" }),
      ],
    });
    const items = galleryItems([message]);
    expect(items.map((item) => [item.attachment.original_url, item.attachment.thumbnail_url])).toEqual([
      [`${BASE}/chat/c1/p1.jpg`, ""],
      [`${BASE}/chat/c1/p2.mp4`, `${BASE}/chat/c1/p2.jpg`],
      ["https://cdn.example.org/p4.png", ""],
    ]);
    expect(items[0]).toMatchObject({ messageId: message.id, senderName: "Deleted user" });
  });

  it.each<{ name: string; server: () => ReturnType<typeof mediaServer> }>([
    { name: "the media listing fails", server: () => mediaServer(() => new Error("RPC Error 500: down")) },
    { name: "the clicked picture is not among the listed media", server: () => channelOf(3) },
  ])("takes the loaded messages when $name", async ({ server }) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const loaded: Message[] = [mediaMessage(7), mediaMessage(8)];
    const handOff = await galleryHandOff(server().realtime, "c1", "a8", loaded);
    expect(handOff?.items.map((item) => item.attachment.id)).toEqual(["a7", "a8"]);
    expect(handOff?.index).toBe(1);
  });

  it("opens nothing when the clicked picture is in neither list", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    vi.spyOn(console, "warn").mockImplementation(() => {});
    expect(await galleryHandOff(channelOf(3).realtime, "c1", "a99", [mediaMessage(7)])).toBeNull();
    expect(error).toHaveBeenCalled();
  });
});
