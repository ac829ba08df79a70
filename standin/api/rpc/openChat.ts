// Open-chat methods about rooms and memberships: the status and consent, the
// caller's lists, browsing, joining under a nickname unique in the room,
// creating, profiles, the owner's tools (edit, hand over, close, remove) and
// leaving. The message and people methods live beside this file; all of them
// are gathered here for the catalogue.
import { randomUUID } from "node:crypto";
import type { OpenChatDM, OpenChatMember, OpenChatRoom, OpenChatRoomInfo, Uuid, Wire } from "../../records.ts";
import {
  activeMemberOf,
  activeMembers,
  addMember,
  nicknameKey,
  OPEN_CHAT_LANGUAGES,
  OPEN_CHAT_LIMITS,
  openChatOf,
  statusOf,
} from "../../world/openChat.ts";
import type { OpenChatState, RoomRow, SpaceMemberRow, SpaceRow } from "../../world/openChat.ts";
import { dmView, memberView, roomView } from "../../world/openChatViews.ts";
import { notFound } from "./core.ts";
import type { Params, RpcContext, RpcHandlers } from "./core.ts";
import {
  agreedState,
  countedText,
  invalid,
  membership,
  otherMember,
  pushToMembers,
  refused,
  requireOpen,
  requireOwner,
  requireRoom,
} from "./openChatAccess.ts";
import { openChatMessageMethods } from "./openChatMessages.ts";
import { openChatPeopleMethods } from "./openChatPeople.ts";

const BROWSE_LIMIT_MAX = 50;
// Control characters and the like would let one nickname pass for another.
const UNPRINTABLE = /[\p{Cc}\p{Cf}\p{Zl}\p{Zp}]/u;

function lastActivity(space: SpaceRow): string {
  return space.messages.at(-1)?.created_at ?? space.created_at;
}

function byActivity(a: SpaceRow, b: SpaceRow): number {
  return lastActivity(b).localeCompare(lastActivity(a));
}

/** A trimmed nickname that is printable, not empty and short enough; nothing is said yet about who else uses it. */
export function validNickname(raw: string): string {
  const nickname = raw.trim().normalize("NFC");
  if (nickname === "" || [...nickname].length > OPEN_CHAT_LIMITS.nickname || UNPRINTABLE.test(nickname))
    throw refused(400, "open_chat_nickname_invalid", "that nickname can't be used");
  return nickname;
}

export function requireFreeNickname(space: SpaceRow, nickname: string, self?: SpaceMemberRow): void {
  const key = nicknameKey(nickname);
  const taken = activeMembers(space).some(
    (member) => member.member_id !== self?.member_id && nicknameKey(member.nickname) === key,
  );
  if (taken) throw refused(409, "open_chat_nickname_taken", "that nickname is already taken in this room");
}

/**
 * A storage path as an upload answered it. A URL is refused: every member's
 * client would load it, telling whoever runs that host who is in the room.
 */
export function avatarPath(params: Params): string | null | undefined {
  const path = params.optionalText("avatar_path");
  if (path === undefined) return undefined;
  if (path === "") return null;
  if (/^[a-z][a-z0-9+.-]*:/i.test(path) || path.startsWith("/") || path.includes(".."))
    throw invalid("avatar_path must be a storage path");
  return path;
}

function language(params: Params): string {
  const code = params.text("language");
  if (!OPEN_CHAT_LANGUAGES.includes(code)) throw invalid("language must be one of the room languages");
  return code;
}

/** Why the account cannot join the room, or "" when nothing stops them. */
function joinRefusal(room: RoomRow, accountId: Uuid): string {
  if (room.closed) return "open_chat_closed";
  if (room.banned.has(accountId)) return "open_chat_banned";
  if (activeMembers(room).length >= room.max_members) return "open_chat_full";
  return "";
}

const JOIN_REFUSALS: Record<string, [number, string]> = {
  open_chat_closed: [409, "this room is closed"],
  open_chat_banned: [403, "you can't join this room"],
  open_chat_full: [409, "this room is full"],
};

function roomOfId(state: OpenChatState, params: Params): RoomRow {
  const space = state.spaces.get(params.id("room_id"));
  if (space?.kind !== "room") throw notFound("room");
  return space;
}

/** The member is gone from the room: the others hear the new count, the member's own devices refresh. */
function departed(ctx: RpcContext, space: SpaceRow, member: SpaceMemberRow): void {
  member.active = false;
  const count = activeMembers(space).length;
  if (space.kind === "room")
    pushToMembers(ctx, space, "open_chat.member_left", () => ({ room_id: space.id, member_count: count }));
  ctx.push.toUsers([member.account_id], "open_chat.left", {});
}

function status(ctx: RpcContext) {
  const state = openChatOf(ctx.world);
  return { ...statusOf(state, ctx.userId), room_members: state.roomCapacity };
}

function browse(ctx: RpcContext, params: Params): Wire<{ rooms: OpenChatRoom[]; has_more: boolean }> {
  const state = agreedState(ctx);
  const offset = params.number("offset", 0);
  const limit = params.number("limit", 30);
  if (!Number.isInteger(offset) || offset < 0) throw invalid("offset must be a whole number from 0");
  if (!Number.isInteger(limit) || limit < 1 || limit > BROWSE_LIMIT_MAX)
    throw invalid(`limit must be a whole number from 1 to ${BROWSE_LIMIT_MAX}`);
  const wanted = params.optionalText("language") ?? "";
  const query = (params.optionalText("query") ?? "").trim().toLocaleLowerCase("en");
  const found = [...state.spaces.values()]
    .filter((space): space is RoomRow => space.kind === "room" && activeMembers(space).length > 0)
    .filter(
      (room) =>
        query === "" ||
        room.name.toLocaleLowerCase("en").includes(query) ||
        room.description.toLocaleLowerCase("en").includes(query),
    )
    // The caller's language first, then official rooms, then the busiest.
    .sort(
      (a, b) =>
        Number(b.language === wanted) - Number(a.language === wanted) ||
        Number(b.official) - Number(a.official) ||
        activeMembers(b).length - activeMembers(a).length ||
        a.name.localeCompare(b.name),
    );
  const page = found.slice(offset, offset + limit);
  return { rooms: page.map((room) => roomView(room, ctx.userId)), has_more: offset + page.length < found.length };
}

function getRoom(ctx: RpcContext, params: Params): Wire<OpenChatRoomInfo> {
  const room = roomOfId(agreedState(ctx), params);
  const me = activeMemberOf(room, ctx.userId);
  const reason = me === undefined ? joinRefusal(room, ctx.userId) : "";
  return {
    room: roomView(room, ctx.userId),
    me: me === undefined ? null : memberView(me),
    can_join: me === undefined && reason === "",
    reason,
  };
}

function join(ctx: RpcContext, params: Params): Record<string, never> {
  const room = roomOfId(agreedState(ctx), params);
  if (activeMemberOf(room, ctx.userId) !== undefined) return {};
  const reason = joinRefusal(room, ctx.userId);
  const refusal = JOIN_REFUSALS[reason];
  if (refusal !== undefined) throw refused(refusal[0], reason, refusal[1]);
  const nickname = validNickname(params.text("nickname"));
  requireFreeNickname(room, nickname);
  // A newcomer sees the latest messages of the past, and nothing of it counts as unread.
  const past = room.messages.slice(-OPEN_CHAT_LIMITS.historyOnJoin);
  const member = addMember(room, {
    account_id: ctx.userId,
    nickname,
    history_from: room.messages.length > past.length ? (past[0]?.created_at ?? null) : null,
    read_up_to: room.messages.at(-1)?.created_at ?? null,
  });
  const count = activeMembers(room).length;
  pushToMembers(ctx, room, "open_chat.member_joined", () => ({ room_id: room.id, member_count: count }), member);
  return {};
}

function createRoom(ctx: RpcContext, params: Params): { room: OpenChatRoom } {
  const state = agreedState(ctx);
  if (!statusOf(state, ctx.userId).phone_verified)
    throw refused(403, "open_chat_phone_required", "verify your phone number to create a room");
  const name = countedText(params, "name", OPEN_CHAT_LIMITS.roomName, true);
  const description = countedText(params, "description", OPEN_CHAT_LIMITS.roomDescription, false);
  const code = language(params);
  const nickname = validNickname(params.text("nickname"));
  const room: RoomRow = {
    kind: "room",
    id: randomUUID(),
    name,
    description,
    language: code,
    avatar_path: null,
    max_members: state.roomCapacity,
    official: false,
    closed: false,
    banned: new Set(),
    pinned: [],
    created_at: ctx.world.now(),
    members: new Map(),
    messages: [],
  };
  addMember(room, { account_id: ctx.userId, nickname, role: "owner" });
  state.spaces.set(room.id, room);
  return { room: roomView(room, ctx.userId) };
}

function updateMyProfile(ctx: RpcContext, params: Params): { me: OpenChatMember } {
  const { space, me } = membership(ctx, params);
  const nickname = validNickname(params.text("nickname"));
  requireFreeNickname(space, nickname, me);
  const path = avatarPath(params);
  me.nickname = nickname;
  if (path !== undefined) me.avatar_path = path;
  pushToMembers(ctx, space, "open_chat.member_updated", () => ({ room_id: space.id }), me);
  return { me: memberView(me) };
}

function updateRoom(ctx: RpcContext, params: Params): Record<string, never> {
  const { space, me } = membership(ctx, params);
  const room = requireRoom(space);
  requireOwner(me);
  requireOpen(room);
  const name = countedText(params, "name", OPEN_CHAT_LIMITS.roomName, true);
  const description = countedText(params, "description", OPEN_CHAT_LIMITS.roomDescription, false);
  const code = language(params);
  const path = avatarPath(params);
  Object.assign(room, { name, description, language: code });
  if (path !== undefined) room.avatar_path = path;
  pushToMembers(ctx, room, "open_chat.room_updated", (member) => ({
    room_id: room.id,
    room: roomView(room, member.account_id),
  }));
  return {};
}

function leave(ctx: RpcContext, params: Params): Record<string, never> {
  const { space, me } = membership(ctx, params);
  const room = requireRoom(space);
  if (me.role === "owner") {
    if (activeMembers(room).length > 1)
      throw refused(409, "open_chat_owner_must_hand_over", "hand the room over before leaving");
    // The last one out: nobody is left to keep it, so it closes.
    room.closed = true;
  }
  departed(ctx, room, me);
  return {};
}

function leaveDM(ctx: RpcContext, params: Params): Record<string, never> {
  const { space, me } = membership(ctx, params);
  if (space.kind !== "dm") throw invalid("this is a room, not a DM");
  space.closed = true;
  departed(ctx, space, me);
  pushToMembers(ctx, space, "open_chat.room_closed", () => ({ room_id: space.id }));
  return {};
}

function handOver(ctx: RpcContext, params: Params): Record<string, never> {
  const { space, me } = membership(ctx, params);
  const room = requireRoom(space);
  requireOwner(me);
  requireOpen(room);
  const heir = otherMember(room, me, params.id("member_id"));
  const leaving = params.bool("leave");
  heir.role = "owner";
  me.role = "member";
  pushToMembers(ctx, room, "open_chat.owner_changed", () => ({ room_id: room.id }));
  if (leaving) departed(ctx, room, me);
  return {};
}

function close(ctx: RpcContext, params: Params): Record<string, never> {
  const { space, me } = membership(ctx, params);
  const room = requireRoom(space);
  requireOwner(me);
  if (room.closed) return {};
  room.closed = true;
  pushToMembers(ctx, room, "open_chat.room_closed", () => ({ room_id: room.id }));
  return {};
}

function setNotification(ctx: RpcContext, params: Params): Record<string, never> {
  const { me } = membership(ctx, params);
  const value = params.text("notification");
  if (value !== "all" && value !== "mention" && value !== "none")
    throw invalid('notification must be "all", "mention" or "none"');
  me.notification = value;
  return {};
}

function members(ctx: RpcContext, params: Params): { members: OpenChatMember[] } {
  const { space } = membership(ctx, params);
  const list = activeMembers(space);
  const ordered = [
    ...list.filter((member) => member.role === "owner"),
    ...list.filter((member) => member.role !== "owner"),
  ];
  return { members: ordered.map(memberView) };
}

function kick(ctx: RpcContext, params: Params): Record<string, never> {
  const { space, me } = membership(ctx, params);
  const room = requireRoom(space);
  requireOwner(me);
  const target = otherMember(room, me, params.id("member_id"));
  room.banned.add(target.account_id);
  target.active = false;
  ctx.push.toUsers([target.account_id], "open_chat.kicked", { room_id: room.id });
  const count = activeMembers(room).length;
  pushToMembers(ctx, room, "open_chat.member_left", () => ({ room_id: room.id, member_count: count }));
  return {};
}

function markRead(ctx: RpcContext, params: Params): Record<string, never> {
  const { space, me } = membership(ctx, params);
  const last = space.messages.at(-1)?.created_at ?? null;
  if (last !== null && last !== me.read_up_to) {
    me.read_up_to = last;
    // The user's other windows and devices take the unread counts down too.
    ctx.push.toUsers([ctx.userId], "open_chat.read", {});
  }
  return {};
}

export const openChatMethods: RpcHandlers = {
  openChatStatus: status,
  openChatAgree: (ctx) => {
    const row = statusOf(openChatOf(ctx.world), ctx.userId);
    row.agreed = true;
    row.show_new = false;
    return {};
  },
  openChatMyRooms: (ctx) => {
    const state = agreedState(ctx);
    const rooms = [...state.spaces.values()]
      .filter((space): space is RoomRow => space.kind === "room" && activeMemberOf(space, ctx.userId) !== undefined)
      .sort(byActivity);
    return { rooms: rooms.map((room) => roomView(room, ctx.userId)) };
  },
  openChatMyDMs: (ctx) => {
    const state = agreedState(ctx);
    const dms: OpenChatDM[] = [];
    for (const space of [...state.spaces.values()].sort(byActivity)) {
      const me = space.kind === "dm" ? activeMemberOf(space, ctx.userId) : undefined;
      if (space.kind === "dm" && me !== undefined) dms.push(dmView(space, me));
    }
    return { dms };
  },
  openChatBrowse: browse,
  openChatGetRoom: getRoom,
  openChatJoin: join,
  openChatCreateRoom: createRoom,
  openChatUpdateMyProfile: updateMyProfile,
  openChatUpdateRoom: updateRoom,
  openChatLeave: leave,
  openChatLeaveDM: leaveDM,
  openChatHandOver: handOver,
  openChatClose: close,
  openChatSetNotification: setNotification,
  openChatMembers: members,
  openChatKick: kick,
  openChatMarkRead: markRead,
  ...openChatPeopleMethods,
  ...openChatMessageMethods,
};
