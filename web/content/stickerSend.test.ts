import { afterEach, describe, expect, it, vi } from "vitest";

import type { Channel, Message, Sticker, User } from "../server/records";
import type { RpcCall } from "../server/rpcCatalogue";
import type { ContentActionsDeps } from "./contentActions";
import { sendSticker } from "./stickerSend";

const STICKER: Sticker = { id: "s1", pack_id: "p1", image_url: "stickers/p1/s1.png", emoji: "😀" };

function deps(answer: () => Promise<unknown>) {
  const rpc = vi.fn(answer);
  const announceSent = vi.fn();
  const playSentSound = vi.fn();
  const value: ContentActionsDeps = {
    channel: { id: "c1" } as Channel,
    currentUser: { id: "me" } as User,
    rpc: rpc as unknown as RpcCall,
    list: { openChannelId: () => "c1", editMessages: vi.fn() },
    announceSent,
    scrollToEnd: vi.fn(),
    playSentSound,
  };
  return { value, rpc, announceSent, playSentSound };
}

afterEach(() => {
  vi.restoreAllMocks();
});

describe("sendSticker", () => {
  it.each<[string, Sticker, Message | null, Record<string, unknown>]>([
    [
      "with its emoji, answering a reply",
      STICKER,
      { id: "m0" } as Message,
      {
        channel_id: "c1",
        type: "sticker",
        content: "😀",
        reply_to_id: "m0",
        metadata: { sticker_id: "s1", pack_id: "p1", image_url: "stickers/p1/s1.png" },
      },
    ],
    [
      "without an emoji or a reply",
      { ...STICKER, emoji: "" },
      null,
      {
        channel_id: "c1",
        type: "sticker",
        content: "",
        metadata: { sticker_id: "s1", pack_id: "p1", image_url: "stickers/p1/s1.png" },
      },
    ],
  ])(
    "sends the sticker %s, plays the sent sound and announces the stored message",
    async (_case, sticker, reply, params) => {
      const { value, rpc, announceSent, playSentSound } = deps(() =>
        Promise.resolve({ id: "m1", channel_id: "c1", type: "sticker", content: sticker.emoji }),
      );
      await sendSticker(value, sticker, reply);
      expect(rpc).toHaveBeenCalledTimes(1);
      expect(rpc.mock.calls[0]).toEqual(["sendMessage", params]);
      expect(playSentSound).toHaveBeenCalledTimes(1);
      expect(announceSent).toHaveBeenCalledWith(expect.objectContaining({ id: "m1", type: "sticker" }));
    },
  );

  it("announces nothing for an answer without an id", async () => {
    const { value, announceSent } = deps(() => Promise.resolve({}));
    await sendSticker(value, STICKER, null);
    expect(announceSent).not.toHaveBeenCalled();
  });

  it("logs a refused send and announces nothing", async () => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    const failure = new Error("RPC Error 403: not a member");
    const { value, announceSent } = deps(() => Promise.reject(failure));
    await sendSticker(value, STICKER, null);
    expect(logged).toHaveBeenCalledWith("Failed to send sticker:", failure);
    expect(announceSent).not.toHaveBeenCalled();
  });
});
