import { describe, expect, it } from "vitest";
import type { Sticker } from "../server/records";
import { photosBody, pollBody, sendFailureKey, sendParams, stickerBody, textBody } from "./roomSending";

const file = (url: string) => ({ url, file_name: `${url}.jpg`, file_size: 10, width: 4, height: 3 });

describe("what a send puts on the wire", () => {
  it.each([
    {
      case: "a text replying",
      params: sendParams("room-1", textBody("hi"), "c1", "q1"),
      expected: { type: "text", content: "hi", room_id: "room-1", client_msg_id: "c1", reply_to_id: "q1" },
    },
    {
      case: "a sticker without a size of its own",
      params: sendParams(
        "room-1",
        stickerBody({ id: "s1", pack_id: "p1", image_url: "st/s1.webp", emoji: "🙂" }),
        "c2",
      ),
      expected: {
        type: "sticker",
        metadata: { sticker_id: "s1", pack_id: "p1", image_url: "st/s1.webp", width: 150, height: 150 },
        room_id: "room-1",
        client_msg_id: "c2",
      },
    },
    {
      case: "a sticker with its size",
      params: sendParams(
        "room-1",
        stickerBody({ id: "s1", pack_id: "p1", image_url: "x", emoji: "", width: 96, height: 64 } satisfies Sticker),
        "c3",
      ),
      expected: {
        type: "sticker",
        metadata: { sticker_id: "s1", pack_id: "p1", image_url: "x", width: 96, height: 64 },
        room_id: "room-1",
        client_msg_id: "c3",
      },
    },
    {
      case: "a poll, never a reply",
      params: sendParams("room-1", pollBody({ question: "Q", options: ["a", "b"], multiple: true }), "c4", "q1"),
      expected: {
        type: "poll",
        metadata: { question: "Q", options: ["a", "b"], multiple: true },
        room_id: "room-1",
        client_msg_id: "c4",
      },
    },
    {
      case: "one photo",
      params: sendParams("room-1", photosBody([file("a")]), "c5"),
      expected: { type: "image", files: [file("a")], room_id: "room-1", client_msg_id: "c5" },
    },
    {
      case: "several photos",
      params: sendParams("room-1", photosBody([file("a"), file("b")]), "c6"),
      expected: { type: "album", files: [file("a"), file("b")], room_id: "room-1", client_msg_id: "c6" },
    },
  ])("$case", ({ params, expected }) => {
    expect(params).toEqual(expected);
  });

  it.each([
    { reason: "open_chat_closed", key: "openChat.reasonClosed" },
    { reason: "open_chat_full", key: "openChat.sendFailed" },
    { reason: null, key: "openChat.sendFailed" },
  ])("a failed send with reason $reason shows $key", ({ reason, key }) => {
    expect(sendFailureKey(reason)).toBe(key);
  });
});
