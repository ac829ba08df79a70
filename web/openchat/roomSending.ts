// What an open-chat send puts on the wire, by kind, and the text its
// failure shows.
import type { OpenChatOutgoingFile, OpenChatSendParams, PollParams } from "../server/rpcCatalogue";
import type { Sticker } from "../server/records";
import { OPEN_CHAT_ERROR_REASONS } from "./reasons";

/** A sticker that names no size of its own is shown at this square size. */
export const DEFAULT_STICKER_SIZE = 150;

type WithoutEnvelope<T> = T extends unknown ? Omit<T, "room_id" | "client_msg_id" | "reply_to_id"> : never;

/** The kind-specific part of a send; the room, the send's id and the quote are added by `sendParams`. */
export type OpenChatSendBody = WithoutEnvelope<OpenChatSendParams>;

export function textBody(content: string): OpenChatSendBody {
  return { type: "text", content };
}

export function stickerBody(sticker: Sticker): OpenChatSendBody {
  return {
    type: "sticker",
    metadata: {
      sticker_id: sticker.id,
      pack_id: sticker.pack_id,
      image_url: sticker.image_url,
      width: sticker.width ?? DEFAULT_STICKER_SIZE,
      height: sticker.height ?? DEFAULT_STICKER_SIZE,
    },
  };
}

export function pollBody(poll: PollParams): OpenChatSendBody {
  return { type: "poll", metadata: { question: poll.question, options: poll.options, multiple: poll.multiple } };
}

export function photosBody(files: OpenChatOutgoingFile[]): OpenChatSendBody {
  return { type: files.length > 1 ? "album" : "image", files };
}

/** Polls never quote: a reply id given with one is not sent. */
export function sendParams(
  roomId: string,
  body: OpenChatSendBody,
  clientMessageId: string,
  replyToId?: string,
): OpenChatSendParams {
  const params: OpenChatSendParams = { ...body, room_id: roomId, client_msg_id: clientMessageId };
  if (replyToId !== undefined && replyToId !== "" && body.type !== "poll") params.reply_to_id = replyToId;
  return params;
}

/** The text key a failed send shows. */
export function sendFailureKey(reason: string | null): "openChat.reasonClosed" | "openChat.sendFailed" {
  return reason === OPEN_CHAT_ERROR_REASONS.closed ? "openChat.reasonClosed" : "openChat.sendFailed";
}
