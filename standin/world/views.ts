// Records as one viewer sees them: the viewer's own settings, unread count,
// stars and hidden messages differ from user to user.
import type { Channel, ChannelMember, Message, Reaction, TenantMember, TenantRecord, User, Uuid } from "../records.ts";
import { PERSONAL_TENANT_ID } from "../records.ts";
import type { ChannelRow, MessageRow, TenantRow, World } from "./world.ts";

/** A user as others see them: no settings. */
export function userSnapshot(user: User): User {
  const snapshot = { ...user };
  delete snapshot.settings;
  return snapshot;
}

/** The signed-in user's own record, settings included. */
export function ownUser(user: User): User {
  return { ...user, ...(user.settings === undefined ? {} : { settings: { ...user.settings } }) };
}

export function snapshotOf(world: World, userId: Uuid): User | null {
  const user = world.users.get(userId);
  return user === undefined ? null : userSnapshot(user);
}

export function reactionsView(message: MessageRow): Reaction[] {
  const out: Reaction[] = [];
  for (const [emoji, users] of message.reactions) {
    if (users.size > 0) out.push({ emoji, count: users.size, user_ids: [...users] });
  }
  return out;
}

export function messageView(world: World, message: MessageRow, withReply = true): Message {
  const view: Message = {
    id: message.id,
    channel_id: message.channel_id,
    sender_id: message.sender_id,
    sender: snapshotOf(world, message.sender_id),
    type: message.type,
    content: message.content,
    attachments: message.attachments.map((attachment) => ({ ...attachment })),
    metadata: message.metadata === null ? null : structuredClone(message.metadata),
    reply_to_id: message.reply_to_id,
    reply_to: null,
    reactions: reactionsView(message),
    is_starred: false,
    created_at: message.created_at,
  };
  if (message.updated_at !== undefined) view.updated_at = message.updated_at;
  if (message.client_msg_id !== undefined) view.client_msg_id = message.client_msg_id;
  if (withReply && message.reply_to_id !== null) {
    const quoted = world.messages.get(message.reply_to_id);
    if (quoted !== undefined) view.reply_to = messageView(world, quoted, false);
  }
  return view;
}

/** The message as one viewer sees it: with their own star. */
export function messageViewFor(world: World, message: MessageRow, viewerId: Uuid): Message {
  return { ...messageView(world, message), is_starred: world.stars.has(viewerId, message.id) };
}

export function unreadCount(world: World, channel: ChannelRow, viewerId: Uuid): number {
  const member = channel.members.get(viewerId);
  if (member === undefined) return 0;
  const readAt = member.last_read_at;
  return world
    .visibleMessages(channel.id, viewerId)
    .filter((message) => message.sender_id !== viewerId && (readAt === null || message.created_at > readAt)).length;
}

function memberView(world: World, channel: ChannelRow, userId: Uuid): ChannelMember | null {
  const member = channel.members.get(userId);
  if (member === undefined) return null;
  return {
    user_id: member.user_id,
    nickname: member.nickname,
    avatar_url: member.avatar_url,
    user: snapshotOf(world, userId),
    role: member.role,
    notification: member.notification,
    last_read_at: member.last_read_at,
    pinned_at: member.pinned_at,
  };
}

export function channelView(world: World, channel: ChannelRow, viewerId: Uuid): Channel {
  const visible = world.visibleMessages(channel.id, viewerId);
  const last = visible[visible.length - 1];
  const own = channel.members.get(viewerId);
  const members = [...channel.members.keys()]
    .map((userId) => memberView(world, channel, userId))
    .filter((member): member is ChannelMember => member !== null);
  return {
    id: channel.id,
    type: channel.type,
    name: channel.name,
    description: channel.description,
    avatar_url: channel.avatar_url,
    owner_id: channel.owner_id,
    members,
    last_message: last === undefined ? null : messageViewFor(world, last, viewerId),
    unread_count: unreadCount(world, channel, viewerId),
    created_at: channel.created_at,
    settings: { ...channel.settings },
    my_settings: {
      pinned_at: own?.pinned_at ?? null,
      show_typing_indicator: own?.show_typing_indicator ?? true,
      notification: own?.notification ?? "all",
    },
    peer_status: "",
    peer: null,
    member_count: channel.members.size,
    is_member: own !== undefined,
  };
}

/** Newest activity first: the last message's time, else the channel's creation. */
export function activityTime(channel: Channel): string {
  return channel.last_message?.created_at ?? channel.created_at;
}

export function tenantView(world: World, tenant: TenantRow, viewerId: Uuid): TenantRecord {
  let unread = 0;
  for (const channel of world.channels.values()) {
    if (channel.tenant_id === tenant.id && channel.members.has(viewerId))
      unread += unreadCount(world, channel, viewerId);
  }
  return {
    id: tenant.id,
    name: tenant.name,
    description: tenant.description,
    slug: tenant.slug,
    type: tenant.type,
    my_role: tenant.members.get(viewerId) ?? "",
    owner_id: tenant.owner_id,
    owner_name: world.users.get(tenant.owner_id)?.nickname ?? "",
    unread_count: unread,
  };
}

/** The personal workspace as the workspace list shows it. */
export function personalTenantView(world: World, viewerId: Uuid): TenantRecord {
  let unread = 0;
  for (const channel of world.channels.values()) {
    if (channel.tenant_id === PERSONAL_TENANT_ID && channel.members.has(viewerId))
      unread += unreadCount(world, channel, viewerId);
  }
  return {
    id: PERSONAL_TENANT_ID,
    name: "",
    description: "",
    slug: "",
    type: "personal",
    my_role: "owner",
    owner_id: viewerId,
    owner_name: world.users.get(viewerId)?.nickname ?? "",
    unread_count: unread,
  };
}

export function tenantMembersView(world: World, tenant: TenantRow): TenantMember[] {
  return [...tenant.members].map(([userId, role]) => ({ user_id: userId, role, user: snapshotOf(world, userId) }));
}
