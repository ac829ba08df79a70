// Small records for the room controller's tests: messages, a member, a room
// and a DM with only what a case needs to set.
import type { OpenChatDM, OpenChatMember, OpenChatMessage, OpenChatRoom } from "../../server/featureRecords";

export const ME: OpenChatMember = {
  member_id: "m-me",
  nickname: "Me",
  avatar_url: null,
  role: "",
  notification: "all",
};

export const PEER_ID = "m-peer";

export function chatMessage(id: string, fields: Partial<OpenChatMessage> = {}): OpenChatMessage {
  return {
    id,
    sender_id: PEER_ID,
    sender: null,
    type: "text",
    content: `text ${id}`,
    metadata: null,
    attachments: [],
    reactions: [],
    reply_to: null,
    created_at: "2026-12-19T10:00:00.000Z",
    ...fields,
  };
}

export function placeholderMessage(id: string): OpenChatMessage {
  return chatMessage(id, { sender_id: ME.member_id, type: "image", pending: { previews: [], progress: 0 } });
}

export function chatRoom(fields: Partial<OpenChatRoom> = {}): OpenChatRoom {
  return {
    id: "room-1",
    name: "Harbour Lounge",
    description: "",
    language: "en",
    avatar_url: null,
    member_count: 2,
    max_members: 100,
    owner: { nickname: "Owner" },
    official: false,
    closed: false,
    is_member: true,
    me: ME,
    unread_count: 0,
    ...fields,
  };
}

export function chatDM(fields: Partial<OpenChatDM> = {}): OpenChatDM {
  return {
    id: "dm-1",
    peer: { nickname: "Peer", avatar_url: null },
    closed: false,
    origin: { name: "Harbour Lounge" },
    unread_count: 0,
    me: ME,
    ...fields,
  };
}

/** Ids of a list, for short assertions. */
export function idsOf(items: readonly OpenChatMessage[]): string[] {
  return items.map((item) => item.id);
}
