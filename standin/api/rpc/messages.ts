// Message methods. `sendMessage` is idempotent by the sender's
// `client_msg_id`: a repeated send answers the message stored the first time
// and pushes nothing again.
import { randomUUID } from "node:crypto";
import type { Attachment, Message, Uuid } from "../../records.ts";
import { safetyOf } from "../../world/safety.ts";
import { messageView, messageViewFor, reactionsView } from "../../world/views.ts";
import { isPersonalTenant } from "../../world/world.ts";
import type { ChannelRow, MessageRow } from "../../world/world.ts";
import { channelMemberIds, forbidden, memberChannel, notFound, RpcFault } from "./core.ts";
import type { Params, RpcContext, RpcHandlers } from "./core.ts";

const MESSAGE_TYPES = new Set(["text", "image", "video", "file", "audio", "album", "sticker", "poll", "checklist"]);

const MIME_BY_EXTENSION: Record<string, string> = {
  png: "image/png",
  jpg: "image/jpeg",
  jpeg: "image/jpeg",
  gif: "image/gif",
  webp: "image/webp",
  heic: "image/heic",
  heif: "image/heif",
  mp4: "video/mp4",
  mov: "video/quicktime",
  webm: "video/webm",
  m4a: "audio/mp4",
  mp3: "audio/mpeg",
  ogg: "audio/ogg",
  pdf: "application/pdf",
  txt: "text/plain",
};

function mimeOf(fileName: string): string {
  const extension = /\.([a-z0-9]+)$/i.exec(fileName)?.[1]?.toLowerCase() ?? "";
  return MIME_BY_EXTENSION[extension] ?? "application/octet-stream";
}

function attachmentType(messageType: string, mime: string): string {
  if (messageType === "image" || messageType === "video" || messageType === "file" || messageType === "audio")
    return messageType;
  if (mime.startsWith("video/")) return "video";
  if (mime.startsWith("image/")) return "image";
  return "file";
}

function readNumber(value: unknown): number | undefined {
  return typeof value === "number" && Number.isFinite(value) ? value : undefined;
}

function readText(value: unknown): string {
  return typeof value === "string" ? value : "";
}

function attachmentsOf(type: string, params: Params): Attachment[] {
  if (type === "audio" && params.has("file_url")) {
    const fileName = params.optionalText("file_name") ?? "voice.m4a";
    const attachment: Attachment = {
      id: randomUUID(),
      type: "audio",
      mime_type: mimeOf(fileName),
      original_url: params.text("file_url"),
      thumbnail_url: "",
      filename: fileName,
      size: params.number("file_size", 0),
    };
    const duration = readNumber(params.raw.duration);
    if (duration !== undefined) attachment.duration = duration;
    return [attachment];
  }
  if (!params.has("files")) return [];
  return params.list("files").map((raw, index) => {
    if (typeof raw !== "object" || raw === null)
      throw new RpcFault(400, `files[${index}] must be an object`, "invalid_params");
    const file = raw as Record<string, unknown>;
    const url = readText(file.url);
    if (url === "") throw new RpcFault(400, `files[${index}].url is required`, "invalid_params");
    const fileName = readText(file.file_name) || url.slice(url.lastIndexOf("/") + 1);
    const mime = mimeOf(fileName);
    const attachment: Attachment = {
      id: randomUUID(),
      type: attachmentType(type, mime),
      mime_type: mime,
      original_url: url,
      thumbnail_url: readText(file.thumbnail_url),
      filename: fileName,
      size: readNumber(file.file_size) ?? 0,
    };
    for (const key of ["width", "height", "duration"] as const) {
      const value = readNumber(file[key]);
      if (value !== undefined) attachment[key] = value;
    }
    return attachment;
  });
}

function metadataOf(type: string, params: Params, senderId: Uuid): Record<string, unknown> | null {
  const given = params.optionalObject("metadata");
  if (type === "poll") {
    return { multiple: false, ...given, votes: {}, closed: false };
  }
  if (type === "checklist") {
    const items = Array.isArray(given?.items) ? given.items : [];
    return {
      anyone_can_edit: false,
      ...given,
      items: items.map((item: unknown) => {
        const entry =
          typeof item === "object" && item !== null ? (item as Record<string, unknown>) : { text: String(item) };
        return { id: readText(entry.id) || randomUUID(), text: readText(entry.text) };
      }),
      checks: {},
      completed: false,
      created_by: senderId,
    };
  }
  return given === undefined ? null : { ...given };
}

function tenantPayload(channel: ChannelRow): Record<string, unknown> {
  return isPersonalTenant(channel.tenant_id) ? {} : { tenant_id: channel.tenant_id };
}

function sendMessage(ctx: RpcContext, params: Params): Message {
  const channel = memberChannel(ctx, params.id("channel_id"));
  const clientMsgId = params.optionalId("client_msg_id");
  if (clientMsgId !== undefined) {
    const earlier = ctx.world.findSend(ctx.userId, clientMsgId);
    if (earlier !== undefined) return messageViewFor(ctx.world, earlier, ctx.userId);
  }
  const type = params.text("type");
  if (!MESSAGE_TYPES.has(type)) throw new RpcFault(400, `unknown message type ${type}`, "invalid_params");
  const replyToId = params.optionalId("reply_to_id") ?? null;
  if (replyToId !== null && ctx.world.messages.get(replyToId)?.channel_id !== channel.id)
    throw notFound("quoted message");
  const fields: Omit<MessageRow, "id" | "created_at" | "reactions" | "hidden_for"> = {
    channel_id: channel.id,
    sender_id: ctx.userId,
    type,
    content: params.optionalText("content") ?? "",
    attachments: attachmentsOf(type, params),
    metadata: metadataOf(type, params, ctx.userId),
    reply_to_id: replyToId,
  };
  if (clientMsgId !== undefined) fields.client_msg_id = clientMsgId;
  const message = ctx.world.addMessage(fields);
  const view = messageView(ctx.world, message);
  ctx.push.toUsers(channelMemberIds(channel), "message.new", { message: view, ...tenantPayload(channel) });
  return view;
}

/** The message, in a channel the user belongs to. */
function memberMessage(ctx: RpcContext, messageId: Uuid): { message: MessageRow; channel: ChannelRow } {
  const message = ctx.world.messages.get(messageId);
  if (message === undefined || message.hidden_for.has(ctx.userId)) throw notFound("message");
  return { message, channel: memberChannel(ctx, message.channel_id) };
}

function page(rows: MessageRow[], params: Params): MessageRow[] {
  const limit = Math.max(1, Math.min(200, params.number("limit", 50)));
  const cursorIndex = (key: string): number => {
    const id = params.id(key);
    const index = rows.findIndex((row) => row.id === id);
    if (index < 0) throw notFound("message");
    return index;
  };
  if (params.has("before")) {
    const end = cursorIndex("before");
    return rows.slice(Math.max(0, end - limit), end);
  }
  if (params.has("after")) {
    const start = cursorIndex("after") + 1;
    return rows.slice(start, start + limit);
  }
  if (params.has("around")) {
    const at = cursorIndex("around");
    const start = Math.max(0, at - Math.floor(limit / 2));
    return rows.slice(start, start + limit);
  }
  return rows.slice(Math.max(0, rows.length - limit));
}

function getMessages(ctx: RpcContext, params: Params): { messages: Message[] } {
  const channel = memberChannel(ctx, params.id("channel_id"));
  const rows = page(ctx.world.visibleMessages(channel.id, ctx.userId), params);
  return { messages: rows.reverse().map((row) => messageViewFor(ctx.world, row, ctx.userId)) };
}

function updateMessage(ctx: RpcContext, params: Params): Record<string, never> {
  const { message, channel } = memberMessage(ctx, params.id("message_id"));
  if (message.sender_id !== ctx.userId) throw forbidden("only the sender may edit a message");
  message.content = params.text("content").trim();
  message.updated_at = ctx.world.now();
  // Each member's copy carries their own star, so an edit does not clear it.
  for (const memberId of channelMemberIds(channel))
    ctx.push.toUsers([memberId], "message.updated", { message: messageViewFor(ctx.world, message, memberId) });
  return {};
}

function deleteMessage(ctx: RpcContext, params: Params): Record<string, never> {
  const { message, channel } = memberMessage(ctx, params.id("message_id"));
  if (message.sender_id !== ctx.userId) throw forbidden("only the sender may delete a message for everyone");
  const wasPinned = channel.pinned.includes(message.id);
  ctx.world.deleteMessage(message);
  ctx.push.toUsers(channelMemberIds(channel), "message.deleted", { message_id: message.id, channel_id: channel.id });
  if (wasPinned)
    ctx.push.toUsers(channelMemberIds(channel), "pinned.updated", {
      channel_id: channel.id,
      pinned: pinnedList(ctx, channel),
    });
  return {};
}

function hideMessage(ctx: RpcContext, params: Params): Record<string, never> {
  const { message } = memberMessage(ctx, params.id("message_id"));
  message.hidden_for.add(ctx.userId);
  return {};
}

function toggleReaction(ctx: RpcContext, params: Params): { reactions: ReturnType<typeof reactionsView> } {
  const { message, channel } = memberMessage(ctx, params.id("message_id"));
  const emoji = params.text("emoji");
  if (emoji === "") throw new RpcFault(400, "emoji is required", "invalid_params");
  const users = message.reactions.get(emoji) ?? new Set<Uuid>();
  if (users.has(ctx.userId)) users.delete(ctx.userId);
  else users.add(ctx.userId);
  if (users.size === 0) message.reactions.delete(emoji);
  else message.reactions.set(emoji, users);
  const reactions = reactionsView(message);
  ctx.push.toUsers(channelMemberIds(channel), "message.reaction", {
    channel_id: channel.id,
    message_id: message.id,
    reactions,
  });
  return { reactions };
}

function markAsRead(ctx: RpcContext, params: Params): Record<string, never> {
  const channel = memberChannel(ctx, params.id("channel_id"));
  const member = channel.members.get(ctx.userId);
  if (member === undefined) return {};
  member.last_read_at = ctx.world.now();
  ctx.push.toUsers(channelMemberIds(channel), "message.read", {
    channel_id: channel.id,
    user_id: ctx.userId,
    last_read_at: member.last_read_at,
  });
  return {};
}

function searchMessages(ctx: RpcContext, params: Params): { messages: Message[] } {
  const query = params.text("q").trim().toLowerCase();
  const limit = Math.max(1, Math.min(200, params.number("limit", 50)));
  let channels: ChannelRow[];
  if (params.has("channel_id")) {
    channels = [memberChannel(ctx, params.id("channel_id"))];
  } else {
    const tenant = params.optionalText("tenant_id") ?? "";
    channels = [...ctx.world.channels.values()].filter(
      (channel) =>
        channel.members.has(ctx.userId) &&
        (isPersonalTenant(tenant) ? isPersonalTenant(channel.tenant_id) : channel.tenant_id === tenant),
    );
  }
  const found = channels
    .flatMap((channel) => ctx.world.visibleMessages(channel.id, ctx.userId))
    .filter((message) => query !== "" && message.content.toLowerCase().includes(query))
    .sort((a, b) => (a.created_at < b.created_at ? 1 : -1))
    .slice(0, limit);
  return { messages: found.map((message) => messageViewFor(ctx.world, message, ctx.userId)) };
}

function getDeletedMessages(
  ctx: RpcContext,
  params: Params,
): { message_ids: Uuid[]; next_since: string; has_more: boolean } {
  const channel = memberChannel(ctx, params.id("channel_id"));
  const limit = Math.max(1, Math.min(1000, params.number("limit", 500)));
  const latest = ctx.world.tombstones[ctx.world.tombstones.length - 1]?.seq ?? 0;
  const sinceText = params.optionalText("since") ?? "0";
  // A cursor this server never handed out (garbled, or kept from before a
  // reset) is refused rather than read as the start, so clients meet it.
  const since = /^\d+$/.test(sinceText) ? Number(sinceText) : Number.NaN;
  if (!(since <= latest)) throw new RpcFault(400, `unknown since cursor ${sinceText}`, "invalid_params");
  const newer = ctx.world.tombstones.filter((entry) => entry.channel_id === channel.id && entry.seq > since);
  const taken = newer.slice(0, limit);
  const last = taken[taken.length - 1];
  return {
    message_ids: taken.map((entry) => entry.message_id),
    next_since: String(last?.seq ?? since),
    has_more: newer.length > limit,
  };
}

function pinnedList(ctx: RpcContext, channel: ChannelRow): Message[] {
  return channel.pinned
    .map((id) => ctx.world.messages.get(id))
    .filter((message): message is MessageRow => message !== undefined)
    .map((message) => messageView(ctx.world, message));
}

function setPinned(ctx: RpcContext, params: Params, pinned: boolean): { pinned: Message[] } {
  const { message, channel } = memberMessage(ctx, params.id("message_id"));
  const limit = safetyOf(ctx.world).pinLimit;
  if (pinned && !channel.pinned.includes(message.id) && channel.pinned.length >= limit)
    throw new RpcFault(409, `a channel holds at most ${limit} pinned messages`, "pin_limit");
  channel.pinned = channel.pinned.filter((id) => id !== message.id);
  if (pinned) channel.pinned.unshift(message.id);
  const list = pinnedList(ctx, channel);
  ctx.push.toUsers(channelMemberIds(channel), "pinned.updated", { channel_id: channel.id, pinned: list });
  return { pinned: list };
}

export const messageMethods: RpcHandlers = {
  getMessages,
  sendMessage,
  updateMessage,
  deleteMessage,
  hideMessage,
  toggleReaction,
  markAsRead,
  searchMessages,
  getDeletedMessages,
  getPinnedMessages: (ctx, params) => ({
    pinned: pinnedList(ctx, memberChannel(ctx, params.id("channel_id"))),
    can_pin: true,
  }),
  pinMessage: (ctx, params) => setPinned(ctx, params, true),
  unpinMessage: (ctx, params) => setPinned(ctx, params, false),
};
