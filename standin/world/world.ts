// The API stand-in's in-memory state: accounts, workspaces, channels with
// their members, and messages. Rows hold what the server knows; the record
// shapes sent to a client are built per viewer in views.ts.
import { randomUUID } from "node:crypto";
import { PERSONAL_TENANT_ID } from "../records.ts";
import type { Attachment, ChannelNotification, ChannelRole, IsoTime, User, UserSettings, Uuid } from "../records.ts";
import { BoardStats } from "./boardStats.ts";
import { CallLogBook } from "./calls.ts";
import { Friendships } from "./friends.ts";
import type { InviteTarget } from "./friends.ts";
import { MeetingBook } from "./meetings.ts";
import { StarBook } from "./stars.ts";

export interface TenantRow {
  id: Uuid;
  name: string;
  description: string;
  slug: string;
  type: string;
  owner_id: Uuid;
  created_at: IsoTime;
  /** user id -> role ("owner", "admin", "member"), in joining order. */
  members: Map<Uuid, string>;
}

export interface MemberRow {
  user_id: Uuid;
  role: ChannelRole;
  nickname: string;
  avatar_url: string | null;
  notification: ChannelNotification;
  last_read_at: IsoTime | null;
  pinned_at: IsoTime | null;
  show_typing_indicator: boolean;
}

export interface ChannelRow {
  id: Uuid;
  type: string;
  name: string;
  description: string;
  avatar_url: string | null;
  owner_id: Uuid;
  /** `PERSONAL_TENANT_ID` for the personal workspace. */
  tenant_id: Uuid;
  created_at: IsoTime;
  settings: { bot: boolean; [key: string]: unknown };
  /** user id -> member, in joining order. */
  members: Map<Uuid, MemberRow>;
  /** Pinned message ids, newest pin first. */
  pinned: Uuid[];
}

export interface MessageRow {
  id: Uuid;
  channel_id: Uuid;
  sender_id: Uuid;
  type: string;
  content: string;
  attachments: Attachment[];
  metadata: Record<string, unknown> | null;
  reply_to_id: Uuid | null;
  /** emoji -> the users who reacted with it, both in first-use order. */
  reactions: Map<string, Set<Uuid>>;
  created_at: IsoTime;
  updated_at?: IsoTime;
  client_msg_id?: Uuid;
  /** Users who hid the message for themselves. */
  hidden_for: Set<Uuid>;
}

export interface DeviceRow {
  id: Uuid;
  user_id: Uuid;
  platform: string;
  push_token: string;
  locale: string;
}

export interface Tombstone {
  seq: number;
  channel_id: Uuid;
  message_id: Uuid;
}

export const DEFAULT_SETTINGS: UserSettings = {
  notifications_enabled: true,
  notif_chat: true,
  notif_board_article: true,
  notif_board_comment: true,
  show_typing_indicator: true,
  allow_non_friend_messages: true,
  my_bubble_color: "blue",
  other_bubble_color: "gray",
};

export function isPersonalTenant(id: string): boolean {
  return id === "" || id === PERSONAL_TENANT_ID;
}

export class World {
  readonly users = new Map<Uuid, User>();
  readonly tenants = new Map<Uuid, TenantRow>();
  readonly channels = new Map<Uuid, ChannelRow>();
  readonly messages = new Map<Uuid, MessageRow>();
  /** channel id -> its messages, oldest first. */
  readonly channelMessages = new Map<Uuid, MessageRow[]>();
  /** sender id + client message id -> the message stored for that send. */
  readonly sends = new Map<string, Uuid>();
  readonly tombstones: Tombstone[] = [];
  readonly devices = new Map<Uuid, DeviceRow>();
  /** user id -> the workspace last switched to. */
  readonly currentTenant = new Map<Uuid, Uuid>();
  readonly friends = new Friendships();
  readonly stars = new StarBook();
  readonly boardStats = new BoardStats();
  readonly callLogs = new CallLogBook();
  readonly meetings = new MeetingBook();
  /** invite code -> what redeeming it does. */
  readonly inviteCodes = new Map<string, InviteTarget>();
  private lastTime = 0;
  private tombstoneSeq = 0;

  /** The current time, strictly later than any time given out before, so that message order is total. */
  now(): IsoTime {
    const ms = Math.max(Date.now(), this.lastTime + 1);
    this.lastTime = ms;
    return new Date(ms).toISOString();
  }

  addUser(fields: Partial<User> & Pick<User, "id" | "email" | "nickname" | "username">): User {
    const user: User = {
      avatar_url: null,
      status_message: "",
      status: "active",
      provider: "local",
      official: false,
      has_password: true,
      phone_number: "",
      phone_verified_at: null,
      can_send_original: true,
      created_at: this.now(),
      settings: { ...DEFAULT_SETTINGS },
      ...fields,
    };
    this.users.set(user.id, user);
    return user;
  }

  addTenant(fields: Pick<TenantRow, "name" | "slug" | "owner_id"> & Partial<TenantRow>): TenantRow {
    const tenant: TenantRow = {
      id: randomUUID(),
      description: "",
      type: "business",
      created_at: this.now(),
      members: new Map([[fields.owner_id, "owner"]]),
      ...fields,
    };
    this.tenants.set(tenant.id, tenant);
    return tenant;
  }

  addChannel(
    fields: Pick<ChannelRow, "type" | "owner_id" | "tenant_id"> & Partial<ChannelRow>,
    memberIds: Iterable<Uuid>,
  ): ChannelRow {
    const channel: ChannelRow = {
      id: randomUUID(),
      name: "",
      description: "",
      avatar_url: null,
      created_at: this.now(),
      settings: { bot: false },
      members: new Map(),
      pinned: [],
      ...fields,
    };
    this.addMembers(channel, [fields.owner_id, ...memberIds]);
    const owner = channel.members.get(fields.owner_id);
    if (owner !== undefined && channel.type !== "direct" && channel.type !== "self") owner.role = "admin";
    this.channels.set(channel.id, channel);
    this.channelMessages.set(channel.id, []);
    return channel;
  }

  /** Adds the users not yet in the channel; answers those added. */
  addMembers(channel: ChannelRow, userIds: Iterable<Uuid>): Uuid[] {
    const added: Uuid[] = [];
    for (const userId of userIds) {
      if (channel.members.has(userId)) continue;
      channel.members.set(userId, {
        user_id: userId,
        role: "member",
        nickname: "",
        avatar_url: null,
        notification: "all",
        last_read_at: null,
        pinned_at: null,
        show_typing_indicator: true,
      });
      added.push(userId);
    }
    return added;
  }

  deleteChannel(channelId: Uuid): void {
    for (const message of this.channelMessages.get(channelId) ?? []) this.messages.delete(message.id);
    this.channelMessages.delete(channelId);
    this.channels.delete(channelId);
  }

  addMessage(fields: Omit<MessageRow, "id" | "created_at" | "reactions" | "hidden_for">): MessageRow {
    return this.addMessageAt(fields, this.now());
  }

  /**
   * Adds a message with a given time, for histories built in the past. The
   * channel's messages stay in time order only when each time is later than
   * the channel's last one; `now()` is not moved, so later sends still come after.
   */
  addMessageAt(
    fields: Omit<MessageRow, "id" | "created_at" | "reactions" | "hidden_for">,
    createdAt: IsoTime,
  ): MessageRow {
    const message: MessageRow = {
      ...fields,
      id: randomUUID(),
      created_at: createdAt,
      reactions: new Map(),
      hidden_for: new Set(),
    };
    this.messages.set(message.id, message);
    this.channelMessages.get(message.channel_id)?.push(message);
    if (message.client_msg_id !== undefined)
      this.sends.set(sendKey(message.sender_id, message.client_msg_id), message.id);
    return message;
  }

  /** The message stored earlier for the same send, if any. */
  findSend(senderId: Uuid, clientMsgId: Uuid): MessageRow | undefined {
    const id = this.sends.get(sendKey(senderId, clientMsgId));
    return id === undefined ? undefined : this.messages.get(id);
  }

  deleteMessage(message: MessageRow): void {
    this.messages.delete(message.id);
    const list = this.channelMessages.get(message.channel_id);
    if (list !== undefined) {
      const index = list.indexOf(message);
      if (index >= 0) list.splice(index, 1);
    }
    const channel = this.channels.get(message.channel_id);
    if (channel !== undefined) channel.pinned = channel.pinned.filter((id) => id !== message.id);
    this.tombstones.push({ seq: ++this.tombstoneSeq, channel_id: message.channel_id, message_id: message.id });
  }

  /** The channel's messages that the viewer sees, oldest first. */
  visibleMessages(channelId: Uuid, viewerId: Uuid): MessageRow[] {
    return (this.channelMessages.get(channelId) ?? []).filter((message) => !message.hidden_for.has(viewerId));
  }

  /** The direct channel of two users (or the notes-to-self channel when they are the same). */
  findDirect(userA: Uuid, userB: Uuid): ChannelRow | undefined {
    const type = userA === userB ? "self" : "direct";
    for (const channel of this.channels.values()) {
      if (channel.type !== type || !channel.members.has(userA) || !channel.members.has(userB)) continue;
      if (type === "self" && channel.members.size !== 1) continue;
      return channel;
    }
    return undefined;
  }

  /** The users sharing at least one channel with the user (the user excluded). */
  contactsOf(userId: Uuid): Set<Uuid> {
    const out = new Set<Uuid>();
    for (const channel of this.channels.values()) {
      if (!channel.members.has(userId)) continue;
      for (const member of channel.members.keys()) if (member !== userId) out.add(member);
    }
    return out;
  }
}

function sendKey(senderId: Uuid, clientMsgId: Uuid): string {
  return `${senderId} ${clientMsgId}`;
}
