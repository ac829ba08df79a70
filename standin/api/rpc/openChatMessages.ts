// Open-chat methods about messages: pages newest first, sending (idempotent
// by the client's message id) with its pushes and notification banners,
// edits, deletes, the owner's hiding and pins, reactions, polls and the DM
// typing signal. Pushes go to the members of the room or DM only, each
// member getting the message as they see it.
import { randomUUID } from "node:crypto";
import { extname } from "node:path";
import type { Attachment, OpenChatMessageRecord, Reaction, Uuid, Wire } from "../../records.ts";
import {
  activeMembers,
  blockedIn,
  OPEN_CHAT_LIMITS,
  openChatOf,
  removeMessage,
  storeMessage,
  visibleMessages,
} from "../../world/openChat.ts";
import type { OpenChatMessageRow, OpenChatState, RoomRow, SpaceMemberRow, SpaceRow } from "../../world/openChat.ts";
import { messageView } from "../../world/openChatViews.ts";
import { forbidden, notFound } from "./core.ts";
import { Params } from "./core.ts";
import type { RpcContext, RpcHandlers } from "./core.ts";
import {
  invalid,
  membership,
  pushToMembers,
  refused,
  requireOpen,
  requireOwner,
  requireRoom,
} from "./openChatAccess.ts";
import type { Membership } from "./openChatAccess.ts";

const DEFAULT_STICKER_SIZE = 150;
const EMOJI_MAX = 32;
const IMAGE_TYPES: Record<string, string> = {
  ".jpg": "image/jpeg",
  ".jpeg": "image/jpeg",
  ".png": "image/png",
  ".gif": "image/gif",
  ".webp": "image/webp",
};

interface PollState {
  question: string;
  options: string[];
  multiple: boolean;
  closed: boolean;
  votes: Record<Uuid, number[]>;
}

/** A message of the space that the member may read. */
function messageIn(space: SpaceRow, me: SpaceMemberRow, params: Params, key = "message_id"): OpenChatMessageRow {
  const id = params.id(key);
  const message = visibleMessages(space, me).find((row) => row.id === id);
  if (message === undefined) throw notFound("message");
  return message;
}

function viewFor(state: OpenChatState, space: SpaceRow, message: OpenChatMessageRow, member: SpaceMemberRow) {
  return messageView(state, space, message, member);
}

function pushUpdated(ctx: RpcContext, { state, space }: Membership, message: OpenChatMessageRow): void {
  pushToMembers(ctx, space, "open_chat.message_updated", (member) => ({
    room_id: space.id,
    message: viewFor(state, space, message, member),
  }));
}

function pinnedViews(state: OpenChatState, room: RoomRow, viewer: SpaceMemberRow): OpenChatMessageRecord[] {
  return room.pinned.flatMap((id) => {
    const message = state.messages.get(id);
    return message === undefined ? [] : [messageView(state, room, message, viewer)];
  });
}

function pushPins(ctx: RpcContext, state: OpenChatState, room: RoomRow): void {
  pushToMembers(ctx, room, "open_chat.pins_changed", (member) => ({
    room_id: room.id,
    pinned: pinnedViews(state, room, member),
  }));
}

function readPoll(message: OpenChatMessageRow): PollState {
  const raw = message.metadata ?? {};
  return {
    question: typeof raw.question === "string" ? raw.question : "",
    options: Array.isArray(raw.options) ? raw.options.map(String) : [],
    multiple: raw.multiple === true,
    closed: raw.closed === true,
    votes: typeof raw.votes === "object" && raw.votes !== null ? { ...(raw.votes as Record<Uuid, number[]>) } : {},
  };
}

function writePoll(message: OpenChatMessageRow, poll: PollState): void {
  message.metadata = { ...poll };
}

function pollMessage(space: SpaceRow, me: SpaceMemberRow, params: Params): OpenChatMessageRow {
  const message = messageIn(space, me, params);
  if (message.type !== "poll") throw notFound("poll");
  return message;
}

function sizeOf(raw: Record<string, unknown>, key: string, fallback?: number): number {
  const value = raw[key] ?? fallback;
  if (typeof value !== "number" || !Number.isFinite(value) || value < 0) throw invalid(`${key} must be a number`);
  return value;
}

function textOf(raw: Record<string, unknown>, key: string): string {
  const value = raw[key];
  if (typeof value !== "string" || value === "") throw invalid(`${key} must be a text`);
  return value;
}

function stickerMetadata(params: Params): Record<string, unknown> {
  const raw = params.object("metadata");
  const ids = new Params(raw);
  return {
    sticker_id: ids.id("sticker_id"),
    pack_id: ids.id("pack_id"),
    image_url: textOf(raw, "image_url"),
    width: sizeOf(raw, "width", DEFAULT_STICKER_SIZE),
    height: sizeOf(raw, "height", DEFAULT_STICKER_SIZE),
  };
}

function photoAttachments(params: Params, type: string): Attachment[] {
  const files = params.list("files");
  const fits =
    type === "image" ? files.length === 1 : files.length >= 2 && files.length <= OPEN_CHAT_LIMITS.photosPerMessage;
  if (!fits) throw invalid(`"image" carries one photo and "album" 2 to ${OPEN_CHAT_LIMITS.photosPerMessage}`);
  return files.map((file, index) => {
    if (typeof file !== "object" || file === null || Array.isArray(file))
      throw invalid(`files[${index}] must be an object`);
    const raw = file as Record<string, unknown>;
    const name = textOf(raw, "file_name");
    return {
      id: randomUUID(),
      type: "image",
      mime_type: IMAGE_TYPES[extname(name).toLowerCase()] ?? "application/octet-stream",
      original_url: textOf(raw, "url"),
      thumbnail_url: "",
      filename: name,
      size: sizeOf(raw, "file_size"),
      width: sizeOf(raw, "width"),
      height: sizeOf(raw, "height"),
    };
  });
}

function pollMetadata(params: Params): Record<string, unknown> {
  const raw = new Params(params.object("metadata"));
  const question = raw.text("question").trim();
  if (question === "" || [...question].length > OPEN_CHAT_LIMITS.pollQuestion)
    throw invalid(`question must have 1 to ${OPEN_CHAT_LIMITS.pollQuestion} characters`);
  const options = raw.list("options").map((option) => (typeof option === "string" ? option.trim() : ""));
  if (
    options.length < OPEN_CHAT_LIMITS.pollOptionsMin ||
    options.length > OPEN_CHAT_LIMITS.pollOptionsMax ||
    options.some((option) => option === "" || [...option].length > OPEN_CHAT_LIMITS.pollOption)
  )
    throw invalid(
      `options must be ${OPEN_CHAT_LIMITS.pollOptionsMin} to ${OPEN_CHAT_LIMITS.pollOptionsMax} texts of 1 to ${OPEN_CHAT_LIMITS.pollOption} characters`,
    );
  const poll: PollState = { question, options, multiple: raw.bool("multiple"), closed: false, votes: {} };
  return { ...poll };
}

function messageText(params: Params): string {
  const content = params.text("content");
  if (content.trim() === "") throw invalid("content must not be empty");
  if ([...content].length > OPEN_CHAT_LIMITS.messageText)
    throw invalid(`content is longer than ${OPEN_CHAT_LIMITS.messageText} characters`);
  return content;
}

/** The body of a send by its kind; anything else is refused. */
function body(
  space: SpaceRow,
  params: Params,
): Pick<OpenChatMessageRow, "type" | "content" | "metadata" | "attachments"> {
  const type = params.text("type");
  switch (type) {
    case "text":
      return { type, content: messageText(params), metadata: null, attachments: [] };
    case "sticker":
      return { type, content: "", metadata: stickerMetadata(params), attachments: [] };
    case "image":
    case "album":
      return { type, content: "", metadata: null, attachments: photoAttachments(params, type) };
    case "poll":
      if (space.kind !== "room") throw invalid("polls are for rooms");
      return { type, content: "", metadata: pollMetadata(params), attachments: [] };
    default:
      throw invalid(`type "${type}" can't be sent`);
  }
}

function mentions(message: OpenChatMessageRow, member: SpaceMemberRow): boolean {
  return (
    message.type === "text" &&
    message.content.toLocaleLowerCase("en").includes(`@${member.nickname.toLocaleLowerCase("en")}`)
  );
}

/** The notification banner for the members who want one: not the sender, not muted, not blocking the sender. */
function sendBanners(
  ctx: RpcContext,
  state: OpenChatState,
  space: SpaceRow,
  message: OpenChatMessageRow,
  sender: SpaceMemberRow,
): void {
  for (const member of activeMembers(space)) {
    if (member.member_id === sender.member_id || member.notification === "none") continue;
    if (member.notification === "mention" && !mentions(message, member)) continue;
    if (blockedIn(state, member.account_id, space.id).includes(sender.member_id)) continue;
    ctx.push.toUsers([member.account_id], "open_chat.banner", {
      kind: "message",
      message: viewFor(state, space, message, member),
      room_id: space.id,
      sender_name: sender.nickname,
      room_name: space.kind === "room" ? space.name : space.origin_name,
      is_dm: space.kind === "dm",
    });
  }
}

function send(ctx: RpcContext, params: Params): Wire<OpenChatMessageRecord> {
  // Kept before any check, so that a test sees what the program sent even when it was refused.
  openChatOf(ctx.world).sends.push({ user_id: ctx.userId, params: structuredClone(params.raw), at: ctx.world.now() });
  const { state, space, me } = membership(ctx, params);
  requireOpen(space);
  const clientMsgId = params.id("client_msg_id");
  const earlier = space.messages.find(
    (message) => message.client_msg_id === clientMsgId && message.sender_member_id === me.member_id,
  );
  // A repeated send (a retry after a lost answer) gets the stored message and no second push.
  if (earlier !== undefined) return viewFor(state, space, earlier, me);
  const replyTo =
    params.optionalId("reply_to_id") === undefined ? null : messageIn(space, me, params, "reply_to_id").id;
  const message = storeMessage(state, space, {
    ...body(space, params),
    sender_member_id: me.member_id,
    reply_to_id: replyTo,
    created_at: ctx.world.now(),
    client_msg_id: clientMsgId,
  });
  pushToMembers(ctx, space, "open_chat.message_new", (member) => ({
    room_id: space.id,
    message: viewFor(state, space, message, member),
  }));
  sendBanners(ctx, state, space, message, me);
  return viewFor(state, space, message, me);
}

function messages(
  ctx: RpcContext,
  params: Params,
): Wire<{ messages: OpenChatMessageRecord[]; blocked_member_ids: Uuid[]; reached_start: boolean }> {
  const { state, space, me } = membership(ctx, params);
  const limit = params.number("limit", 50);
  if (!Number.isInteger(limit) || limit < 1 || limit > OPEN_CHAT_LIMITS.pageMax)
    throw invalid(`limit must be a whole number from 1 to ${OPEN_CHAT_LIMITS.pageMax}`);
  const visible = visibleMessages(space, me);
  let end = visible.length;
  if (params.optionalId("before") !== undefined) end = visible.indexOf(messageIn(space, me, params, "before"));
  const start = Math.max(0, end - limit);
  return {
    messages: visible
      .slice(start, end)
      .reverse()
      .map((message) => viewFor(state, space, message, me)),
    blocked_member_ids: blockedIn(state, ctx.userId, space.id),
    reached_start: start === 0,
  };
}

function pinned(ctx: RpcContext, params: Params): { pinned: OpenChatMessageRecord[] } {
  const { state, space, me } = membership(ctx, params);
  return { pinned: pinnedViews(state, requireRoom(space), me) };
}

function pin(ctx: RpcContext, params: Params): { pinned: OpenChatMessageRecord[] } {
  const { state, space, me } = membership(ctx, params);
  const room = requireRoom(space);
  requireOwner(me);
  requireOpen(room);
  const message = messageIn(room, me, params);
  if (!room.pinned.includes(message.id)) {
    if (room.pinned.length >= OPEN_CHAT_LIMITS.pins)
      throw refused(409, "pin_limit", `a room holds at most ${OPEN_CHAT_LIMITS.pins} pinned messages`);
    room.pinned.unshift(message.id);
    pushPins(ctx, state, room);
  }
  return { pinned: pinnedViews(state, room, me) };
}

function unpin(ctx: RpcContext, params: Params): { pinned: OpenChatMessageRecord[] } {
  const { state, space, me } = membership(ctx, params);
  const room = requireRoom(space);
  requireOwner(me);
  const id = params.id("message_id");
  if (room.pinned.includes(id)) {
    room.pinned = room.pinned.filter((pinnedId) => pinnedId !== id);
    pushPins(ctx, state, room);
  }
  return { pinned: pinnedViews(state, room, me) };
}

function typing(ctx: RpcContext, params: Params): Record<string, never> {
  const { space, me } = membership(ctx, params);
  const on = params.bool("typing");
  // Only DMs show it: in a room of hundreds it would be noise, and the client does not show it there.
  if (space.kind !== "dm" || space.closed) return {};
  pushToMembers(ctx, space, "open_chat.typing", () => ({ room_id: space.id, member_id: me.member_id, typing: on }), me);
  return {};
}

function remove(ctx: RpcContext, params: Params): Record<string, never> {
  const { state, space, me } = membership(ctx, params);
  const message = messageIn(space, me, params);
  if (message.sender_member_id !== me.member_id) throw forbidden("only the sender may delete a message");
  const wasPinned = space.kind === "room" && space.pinned.includes(message.id);
  removeMessage(state, space, message.id);
  pushToMembers(ctx, space, "open_chat.message_deleted", () => ({ room_id: space.id, message_id: message.id }));
  if (wasPinned && space.kind === "room") pushPins(ctx, state, space);
  return {};
}

function edit(ctx: RpcContext, params: Params): Wire<OpenChatMessageRecord> {
  const found = membership(ctx, params);
  const { state, space, me } = found;
  requireOpen(space);
  const message = messageIn(space, me, params);
  if (message.sender_member_id !== me.member_id) throw forbidden("only the sender may edit a message");
  if (message.type !== "text") throw invalid("only texts can be edited");
  if (message.moderated_by !== undefined) throw forbidden("a hidden message can't be edited");
  message.content = messageText(params);
  message.updated_at = ctx.world.now();
  pushUpdated(ctx, found, message);
  return viewFor(state, space, message, me);
}

function hide(ctx: RpcContext, params: Params): Wire<OpenChatMessageRecord> {
  const found = membership(ctx, params);
  const { state, space, me } = found;
  requireOwner(me);
  const room = requireRoom(space);
  const message = messageIn(room, me, params);
  if (message.sender_member_id === me.member_id) throw invalid("delete your own message instead");
  if (message.moderated_by === undefined) {
    message.moderated_by = "owner";
    pushUpdated(ctx, found, message);
  }
  return viewFor(state, room, message, me);
}

function unhide(ctx: RpcContext, params: Params): Wire<OpenChatMessageRecord> {
  const found = membership(ctx, params);
  const { state, space, me } = found;
  requireOwner(me);
  const room = requireRoom(space);
  const message = messageIn(room, me, params);
  if (message.moderated_by === "admin") throw forbidden("a moderator hid this message");
  if (message.moderated_by === "owner") {
    delete message.moderated_by;
    pushUpdated(ctx, found, message);
  }
  return viewFor(state, room, message, me);
}

function reactionsOf(message: OpenChatMessageRow): Reaction[] {
  const out: Reaction[] = [];
  for (const [emoji, members] of message.reactions)
    if (members.size > 0) out.push({ emoji, count: members.size, user_ids: [...members] });
  return out;
}

function react(ctx: RpcContext, params: Params): { reactions: Reaction[] } {
  const { space, me } = membership(ctx, params);
  requireOpen(space);
  const message = messageIn(space, me, params);
  if (message.moderated_by !== undefined) throw forbidden("a hidden message takes no reactions");
  const emoji = params.text("emoji").trim();
  if (emoji === "" || emoji.length > EMOJI_MAX) throw invalid("emoji must be a short text");
  const members = message.reactions.get(emoji) ?? new Set<Uuid>();
  if (members.has(me.member_id)) members.delete(me.member_id);
  else members.add(me.member_id);
  message.reactions.set(emoji, members);
  if (members.size === 0) message.reactions.delete(emoji);
  const reactions = reactionsOf(message);
  pushToMembers(ctx, space, "open_chat.reaction_updated", () => ({
    room_id: space.id,
    message_id: message.id,
    reactions,
  }));
  return { reactions };
}

function vote(ctx: RpcContext, params: Params): Wire<OpenChatMessageRecord> {
  const found = membership(ctx, params);
  const { state, space, me } = found;
  requireOpen(space);
  const message = pollMessage(space, me, params);
  const poll = readPoll(message);
  if (poll.closed) throw refused(409, "poll_closed", "this poll is closed");
  const chosen = params.list("option_indices");
  const valid = chosen.every(
    (index) => typeof index === "number" && Number.isInteger(index) && index >= 0 && index < poll.options.length,
  );
  const indices = [...new Set(chosen as number[])].sort((a, b) => a - b);
  if (!valid || indices.length !== chosen.length) throw invalid("option_indices must name each option at most once");
  if (!poll.multiple && indices.length > 1) throw invalid("this poll takes one choice");
  // An empty choice takes the vote back.
  if (indices.length === 0) delete poll.votes[me.member_id];
  else poll.votes[me.member_id] = indices;
  writePoll(message, poll);
  pushUpdated(ctx, found, message);
  return viewFor(state, space, message, me);
}

function closePoll(ctx: RpcContext, params: Params): Wire<OpenChatMessageRecord> {
  const found = membership(ctx, params);
  const { state, space, me } = found;
  const message = pollMessage(space, me, params);
  if (message.sender_member_id !== me.member_id && me.role !== "owner")
    throw forbidden("only the poll's sender or the room's owner may close it");
  const poll = readPoll(message);
  if (!poll.closed) {
    writePoll(message, { ...poll, closed: true });
    pushUpdated(ctx, found, message);
  }
  return viewFor(state, space, message, me);
}

export const openChatMessageMethods: RpcHandlers = {
  openChatMessages: messages,
  openChatSend: send,
  openChatPinned: pinned,
  openChatPin: pin,
  openChatUnpin: unpin,
  openChatTyping: typing,
  openChatDelete: remove,
  openChatEdit: edit,
  openChatHideMessage: hide,
  openChatUnhideMessage: unhide,
  openChatReact: react,
  openChatVote: vote,
  openChatClosePoll: closePoll,
};
