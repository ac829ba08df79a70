// The channel's media listing: the messages carrying pictures and videos
// ("media"), other files ("file"), audio ("music") or web links ("link"),
// newest first, in pages by offset.
import type { Attachment, Message } from "../../records.ts";
import { messageView } from "../../world/views.ts";
import type { MessageRow } from "../../world/world.ts";
import { memberChannel, RpcFault } from "./core.ts";
import type { Params, RpcContext, RpcHandlers } from "./core.ts";

const MAX_LIMIT = 100;

const isPicture = (a: Attachment) =>
  a.type === "image" || a.type === "video" || a.mime_type.startsWith("image/") || a.mime_type.startsWith("video/");
const isAudio = (a: Attachment) => a.type === "audio" || a.mime_type.startsWith("audio/");

const KINDS: Record<string, (message: MessageRow) => boolean> = {
  media: (message) => message.attachments.some(isPicture),
  file: (message) => message.attachments.some((a) => !isPicture(a) && !isAudio(a)),
  music: (message) => message.attachments.some(isAudio),
  link: (message) => /https?:\/\/\S/.test(message.content),
};

function getChannelMedia(ctx: RpcContext, params: Params): { messages: Message[]; has_more: boolean } {
  const channel = memberChannel(ctx, params.id("channel_id"));
  const kind = params.text("media_type");
  const matches = KINDS[kind];
  if (matches === undefined) throw new RpcFault(400, `unknown media_type ${kind}`, "invalid_params");
  const offset = Math.max(0, Math.floor(params.number("offset", 0)));
  const limit = Math.max(1, Math.min(MAX_LIMIT, Math.floor(params.number("limit", MAX_LIMIT))));
  const found = ctx.world.visibleMessages(channel.id, ctx.userId).filter(matches).reverse();
  const page = found.slice(offset, offset + limit);
  return { messages: page.map((row) => messageView(ctx.world, row)), has_more: offset + page.length < found.length };
}

export const mediaMethods: RpcHandlers = { getChannelMedia };
