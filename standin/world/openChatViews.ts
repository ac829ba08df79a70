// Open-chat records as one account sees them. Every person is shown by their
// member profile in that space; the account behind it never appears.
import type {
  OpenChatDM,
  OpenChatMember,
  OpenChatMessageRecord,
  OpenChatRequest,
  OpenChatRoom,
  Reaction,
  Uuid,
} from "../records.ts";
import { activeMemberOf, activeMembers, ownerOf, visibleMessages } from "./openChat.ts";
import type {
  DmRequestRow,
  DmRow,
  OpenChatMessageRow,
  OpenChatState,
  RoomRow,
  SpaceMemberRow,
  SpaceRow,
} from "./openChat.ts";

export function memberView(member: SpaceMemberRow): OpenChatMember {
  return {
    member_id: member.member_id,
    nickname: member.nickname,
    avatar_url: member.avatar_path,
    role: member.role,
    notification: member.notification,
  };
}

export function unreadOf(space: SpaceRow, member: SpaceMemberRow): number {
  const from = member.read_up_to;
  return visibleMessages(space, member).filter(
    (message) => message.sender_member_id !== member.member_id && (from === null || message.created_at > from),
  ).length;
}

export function roomView(room: RoomRow, viewer: Uuid): OpenChatRoom {
  const me = activeMemberOf(room, viewer);
  return {
    id: room.id,
    name: room.name,
    description: room.description,
    language: room.language,
    avatar_url: room.avatar_path,
    member_count: activeMembers(room).length,
    max_members: room.max_members,
    owner: { nickname: ownerOf(room)?.nickname ?? "" },
    official: room.official,
    closed: room.closed,
    is_member: me !== undefined,
    me: me === undefined ? null : memberView(me),
    unread_count: me === undefined ? 0 : unreadOf(room, me),
  };
}

/** The DM as one of its two members sees it; the peer's profile is the one they met under. */
export function dmView(dm: DmRow, me: SpaceMemberRow): OpenChatDM {
  const peer = [...dm.members.values()].find((member) => member.member_id !== me.member_id);
  return {
    id: dm.id,
    peer: { nickname: peer?.nickname ?? "", avatar_url: peer?.avatar_path ?? null },
    closed: dm.closed,
    origin: { name: dm.origin_name },
    unread_count: unreadOf(dm, me),
    me: memberView(me),
  };
}

function person(state: OpenChatState, spaceId: Uuid, memberId: Uuid): { nickname: string; avatar_url: string | null } {
  const member = state.spaces.get(spaceId)?.members.get(memberId);
  return { nickname: member?.nickname ?? "", avatar_url: member?.avatar_path ?? null };
}

export function requestView(state: OpenChatState, request: DmRequestRow, side: "from" | "to"): OpenChatRequest {
  const room = state.spaces.get(request.room_id);
  const other = side === "from" ? request.from_member_id : request.to_member_id;
  const view: OpenChatRequest = {
    id: request.id,
    from: null,
    to: null,
    room: { name: room?.kind === "room" ? room.name : "" },
  };
  view[side] = person(state, request.room_id, other);
  return view;
}

function reactionsView(message: OpenChatMessageRow): Reaction[] {
  const out: Reaction[] = [];
  for (const [emoji, members] of message.reactions)
    if (members.size > 0) out.push({ emoji, count: members.size, user_ids: [...members] });
  return out;
}

/**
 * A message as a viewer sees it. A hidden message keeps its content only for
 * the room's owner (who may show it again); everyone else gets the notice
 * alone, so hiding really takes the words out of the room.
 */
export function messageView(
  state: OpenChatState,
  space: SpaceRow,
  message: OpenChatMessageRow,
  viewer: SpaceMemberRow | undefined,
  withQuote = true,
): OpenChatMessageRecord {
  const sender = space.members.get(message.sender_member_id);
  const shown = message.moderated_by === undefined || viewer?.role === "owner";
  const view: OpenChatMessageRecord = {
    id: message.id,
    sender_id: message.sender_member_id,
    sender: {
      id: message.sender_member_id,
      nickname: sender?.nickname ?? "",
      avatar_url: sender?.avatar_path ?? null,
    },
    type: message.type,
    content: shown ? message.content : "",
    metadata: shown && message.metadata !== null ? structuredClone(message.metadata) : null,
    attachments: shown ? message.attachments.map((attachment) => ({ ...attachment })) : [],
    reactions: reactionsView(message),
    reply_to: null,
    created_at: message.created_at,
  };
  if (message.moderated_by !== undefined) view.moderated_by = message.moderated_by;
  if (message.updated_at !== undefined) view.updated_at = message.updated_at;
  if (withQuote && message.reply_to_id !== null) {
    const quoted = state.messages.get(message.reply_to_id);
    if (quoted !== undefined) view.reply_to = messageView(state, space, quoted, viewer, false);
  }
  return view;
}
