// The control functions and routes behind open chat: a user's status flags,
// a room's history grown by many messages at once, a message sent by another
// member (through that member's own `openChatSend`, so the pushes go out as
// usual), a slow next browse answer, a room reopened by the service, and what
// the program sent and which upload tickets it asked for.
import { randomUUID } from "node:crypto";
import type { SocketHub } from "../api/socket.ts";
import { RpcFault } from "../api/rpc/core.ts";
import { HttpError } from "../lib/http.ts";
import type { OpenChatMessageRecord, Uuid } from "../records.ts";
import { activeMembers, openChatOf, ownerOf, statusOf, storeMessage } from "../world/openChat.ts";
import type { OpenChatStatusRow, PresignRecord, SentRecord } from "../world/openChat.ts";
import { messageView } from "../world/openChatViews.ts";
import type { World } from "../world/world.ts";
import type { ControlRoute } from "./route.ts";

export type { PresignRecord, SentRecord } from "../world/openChat.ts";

export type OpenChatStatusFlags = Partial<OpenChatStatusRow>;

export interface OpenChatSendInput {
  roomId: Uuid;
  /** The sending account; the room's owner when absent. */
  userId?: Uuid;
  /** "text" when absent. */
  type?: string;
  content?: string;
  metadata?: Record<string, unknown>;
  files?: unknown[];
  replyToId?: Uuid;
}

export interface OpenChatHistoryInput {
  roomId: Uuid;
  count: number;
  /** The sender's member id; the room's owner when absent. */
  senderMemberId?: Uuid;
  /** Texts are this + " " + a running number; "Message" when absent. */
  prefix?: string;
  /** Send "open_chat.message_new" for each to the members (false: stored silently, as while a client slept). */
  push?: boolean;
}

export interface OpenChatControl {
  /** Changes an account's open-chat status flags; answers the whole status. */
  setOpenChatStatus(userId: Uuid, flags: OpenChatStatusFlags): OpenChatStatusRow;
  /** Adds `count` texts to a room or DM, newer than everything before; answers their ids, oldest first. */
  addOpenChatMessages(input: OpenChatHistoryInput): Uuid[];
  /** Sends a message as a member through their own `openChatSend`; answers the stored message as they see it. */
  sendOpenChatAs(input: OpenChatSendInput): OpenChatMessageRecord;
  /** The next `openChatBrowse` answer waits this long. */
  delayNextOpenChatBrowse(delayMs: number): void;
  /** Marks a closed room open again, as the service does; its members hear "open_chat.room_reopened". */
  reopenOpenChatRoom(roomId: Uuid): void;
  /** Every `openChatSend` call so far (refused ones included), oldest first. */
  openChatSends(): SentRecord[];
  /** Every upload ticket asked for a room, a DM or an open-chat photo, oldest first. */
  openChatPresigns(): PresignRecord[];
}

function asHttp<T>(run: () => T): T {
  try {
    return run();
  } catch (error) {
    if (error instanceof RpcFault) throw new HttpError(error.code, error.reason ?? "rpc_error", error.message);
    throw error;
  }
}

export function openChatControl(world: World, hub: SocketHub): OpenChatControl {
  const state = openChatOf(world);
  const spaceOf = (roomId: Uuid) => {
    const space = state.spaces.get(roomId.toLowerCase());
    if (space === undefined) throw new HttpError(404, "not_found", "no such room");
    return space;
  };
  return {
    setOpenChatStatus: (userId, flags) => {
      if (!world.users.has(userId)) throw new HttpError(404, "not_found", "no such user");
      return Object.assign(statusOf(state, userId), flags);
    },
    addOpenChatMessages: ({ roomId, count, senderMemberId, prefix = "Message", push = false }) => {
      const space = spaceOf(roomId);
      const sender =
        senderMemberId === undefined ? (ownerOf(space) ?? activeMembers(space)[0]) : space.members.get(senderMemberId);
      if (sender === undefined) throw new HttpError(404, "not_found", "no such sender in the room");
      const ids: Uuid[] = [];
      for (let number = 1; number <= count; number++) {
        const message = storeMessage(state, space, {
          sender_member_id: sender.member_id,
          type: "text",
          content: `${prefix} ${number}`,
          metadata: null,
          attachments: [],
          reply_to_id: null,
          created_at: world.now(),
        });
        ids.push(message.id);
        if (!push) continue;
        for (const member of activeMembers(space))
          hub.toUsers([member.account_id], "open_chat.message_new", {
            room_id: space.id,
            message: messageView(state, space, message, member),
          });
      }
      return ids;
    },
    sendOpenChatAs: (input) => {
      const space = spaceOf(input.roomId);
      const userId = input.userId ?? ownerOf(space)?.account_id;
      if (userId === undefined || !world.users.has(userId)) throw new HttpError(404, "not_found", "no such user");
      const params: Record<string, unknown> = {
        room_id: space.id,
        client_msg_id: randomUUID(),
        type: input.type ?? "text",
      };
      if (input.content !== undefined) params.content = input.content;
      if (input.metadata !== undefined) params.metadata = input.metadata;
      if (input.files !== undefined) params.files = input.files;
      if (input.replyToId !== undefined) params.reply_to_id = input.replyToId;
      return asHttp(() => hub.callAs(userId, "openChatSend", params)) as OpenChatMessageRecord;
    },
    delayNextOpenChatBrowse: (delayMs) => hub.setRule("openChatBrowse", { delayMs, error: null, remaining: 1 }),
    reopenOpenChatRoom: (roomId) => {
      const space = spaceOf(roomId);
      if (space.kind !== "room") throw new HttpError(400, "invalid_request", "only rooms reopen");
      space.closed = false;
      for (const member of activeMembers(space))
        hub.toUsers([member.account_id], "open_chat.room_reopened", { room_id: space.id });
    },
    openChatSends: () => [...state.sends],
    openChatPresigns: () => [...state.presigns],
  };
}

function text(body: Record<string, unknown>, key: string): string {
  const value = body[key];
  if (typeof value !== "string" || value === "") throw new HttpError(400, "invalid_request", `${key} is required`);
  return value;
}

function optionalText(body: Record<string, unknown>, key: string): string | undefined {
  const value = body[key];
  if (value === undefined || value === null) return undefined;
  if (typeof value !== "string") throw new HttpError(400, "invalid_request", `${key} must be a text`);
  return value;
}

function optionalObject(body: Record<string, unknown>, key: string): Record<string, unknown> | undefined {
  const value = body[key];
  if (value === undefined || value === null) return undefined;
  if (typeof value !== "object" || Array.isArray(value))
    throw new HttpError(400, "invalid_request", `${key} must be an object`);
  return value as Record<string, unknown>;
}

function wholeNumber(body: Record<string, unknown>, key: string, min: number, max: number): number | undefined {
  const value = body[key];
  if (value === undefined || value === null) return undefined;
  if (typeof value !== "number" || !Number.isInteger(value) || value < min || value > max)
    throw new HttpError(400, "invalid_request", `${key} must be a whole number from ${min} to ${max}`);
  return value;
}

const STATUS_FLAGS = ["agreed", "show_new", "phone_verified", "requests_off"] as const;

function statusFlags(body: Record<string, unknown>): OpenChatStatusFlags {
  const flags: OpenChatStatusFlags = {};
  for (const key of STATUS_FLAGS) {
    const value = body[key];
    if (value === undefined || value === null) continue;
    if (typeof value !== "boolean") throw new HttpError(400, "invalid_request", `${key} must be true or false`);
    flags[key] = value;
  }
  const minAge = wholeNumber(body, "min_age", 0, 150);
  if (minAge !== undefined) flags.min_age = minAge;
  return flags;
}

export function openChatControlRoutes(control: OpenChatControl): Record<string, ControlRoute> {
  return {
    "POST /open-chat/status": (body) => ({
      status: control.setOpenChatStatus(text(body, "user_id").toLowerCase(), statusFlags(body)),
    }),
    "POST /open-chat/messages": (body) => {
      const count = wholeNumber(body, "count", 1, 100_000);
      if (count === undefined) throw new HttpError(400, "invalid_request", "count is required");
      const push = body.push;
      if (push !== undefined && typeof push !== "boolean")
        throw new HttpError(400, "invalid_request", "push must be true or false");
      const input: OpenChatHistoryInput = { roomId: text(body, "room_id"), count };
      const sender = optionalText(body, "sender_member_id");
      const prefix = optionalText(body, "prefix");
      if (sender !== undefined) input.senderMemberId = sender.toLowerCase();
      if (prefix !== undefined) input.prefix = prefix;
      if (push !== undefined) input.push = push;
      return { message_ids: control.addOpenChatMessages(input) };
    },
    "POST /open-chat/send": (body) => {
      const input: OpenChatSendInput = { roomId: text(body, "room_id") };
      const userId = optionalText(body, "user_id");
      const type = optionalText(body, "type");
      const content = optionalText(body, "content");
      const metadata = optionalObject(body, "metadata");
      const replyToId = optionalText(body, "reply_to_id");
      if (userId !== undefined) input.userId = userId.toLowerCase();
      if (type !== undefined) input.type = type;
      if (content !== undefined) input.content = content;
      if (metadata !== undefined) input.metadata = metadata;
      if (replyToId !== undefined) input.replyToId = replyToId;
      if (body.files !== undefined) {
        if (!Array.isArray(body.files)) throw new HttpError(400, "invalid_request", "files must be a list");
        input.files = body.files;
      }
      return { message: control.sendOpenChatAs(input) };
    },
    "POST /open-chat/browse-delay": (body) => {
      const delayMs = wholeNumber(body, "delay_ms", 0, 600_000);
      if (delayMs === undefined) throw new HttpError(400, "invalid_request", "delay_ms is required");
      control.delayNextOpenChatBrowse(delayMs);
      return {};
    },
    "POST /open-chat/reopen": (body) => {
      control.reopenOpenChatRoom(text(body, "room_id"));
      return {};
    },
    "GET /open-chat/sent": () => ({ sends: control.openChatSends() }),
    "GET /open-chat/presigns": () => ({ presigns: control.openChatPresigns() }),
  };
}
