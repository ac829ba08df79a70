import { randomUUID } from "node:crypto";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { SEED, startStandins } from "./index.ts";
import type { Standins } from "./index.ts";
import { connectAs } from "./testing/session.ts";
import type { TestSocket } from "./testing/socketClient.ts";

const CHANNEL = SEED.channels.aliceBob;
let standins: Standins;
let socket: TestSocket;

function addPicture(n: number, type: "image" | "video"): void {
  standins.world.addMessage({
    channel_id: CHANNEL,
    sender_id: SEED.users.bob,
    type,
    content: "",
    attachments: [
      {
        id: randomUUID(),
        type,
        mime_type: type === "image" ? "image/jpeg" : "video/mp4",
        original_url: `chat/${CHANNEL}/m${n}`,
        thumbnail_url: "",
        filename: `m${n}`,
        size: 1,
      },
    ],
    metadata: null,
    reply_to_id: null,
  });
}

beforeAll(async () => {
  standins = await startStandins();
  socket = await connectAs(standins, SEED.users.alice);
  for (let n = 1; n <= 250; n++) addPicture(n, n % 5 === 0 ? "video" : "image");
  await socket.request("sendMessage", { channel_id: CHANNEL, type: "text", content: "no media here" });
});
afterAll(async () => {
  socket.close();
  await standins.stop();
});

describe("getChannelMedia", () => {
  it("lists the pictures and videos newest first in pages, saying when more follow", async () => {
    const pages: { count: number; hasMore: boolean; first: string }[] = [];
    for (const offset of [0, 100, 200]) {
      const answer = await socket.request("getChannelMedia", {
        channel_id: CHANNEL,
        media_type: "media",
        offset,
        limit: 100,
      });
      const messages = answer.messages as { attachments: { filename: string }[] }[];
      pages.push({
        count: messages.length,
        hasMore: answer.has_more === true,
        first: messages[0]?.attachments[0]?.filename ?? "",
      });
    }
    expect(pages).toEqual([
      { count: 100, hasMore: true, first: "m250" },
      { count: 100, hasMore: true, first: "m150" },
      { count: 50, hasMore: false, first: "m50" },
    ]);
  });

  it("refuses an unknown kind", async () => {
    await expect(
      socket.request("getChannelMedia", { channel_id: CHANNEL, media_type: "everything", offset: 0, limit: 100 }),
    ).rejects.toThrow(/unknown media_type/);
  });
});
