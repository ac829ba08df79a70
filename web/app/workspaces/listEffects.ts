// How pushes and the user's own sends change the workspace list and the
// channel list between server loads: unread counters and the order by
// newest activity. Pure: each answers the new lists (or the same arrays
// when nothing changes) and the caller stores them.
import type { Channel, Message, Tenant } from "../../server/records";

/** What the effects read of the root's state. */
export interface ListSnapshot {
  channels: Channel[];
  tenants: Tenant[];
  currentTenantId: string;
  /** The channel that counts as open (`effectiveOpenChannelId`). */
  openChannelId: string | null;
  myId: string | null;
}

export interface ListChange {
  channels: Channel[];
  tenants: Tenant[];
  /** A message for the current workspace named a channel the list does not hold. */
  unlistedChannel: boolean;
}

/** A channel's activity: its last message's time, or its own creation when it has none (or that has no time). */
export function activityTime(channel: Channel): number {
  const text = channel.last_message?.created_at || channel.created_at;
  const time = Date.parse(text);
  return Number.isNaN(time) ? 0 : time;
}

/** Newest activity first; channels of equal activity keep their order. */
export function sortByActivity(channels: Channel[]): Channel[] {
  return channels
    .map((channel, index) => ({ channel, index, time: activityTime(channel) }))
    .sort((a, b) => b.time - a.time || a.index - b.index)
    .map((entry) => entry.channel);
}

function replaceChannel(channels: Channel[], id: string, change: (channel: Channel) => Channel): Channel[] | null {
  const index = channels.findIndex((channel) => channel.id === id);
  const found = channels[index];
  if (found === undefined) return null;
  const next = [...channels];
  next[index] = change(found);
  return next;
}

/** The push `message.new`; `tenantId` absent = the personal workspace (resolved by the caller). */
export function onMessageNew(state: ListSnapshot, message: Message, tenantId: string): ListChange {
  const unchanged: ListChange = { channels: state.channels, tenants: state.tenants, unlistedChannel: false };
  const mine = state.myId !== null && message.sender_id === state.myId;
  if (tenantId !== state.currentTenantId) {
    if (mine) return unchanged;
    const tenants = state.tenants.map((tenant) =>
      tenant.id === tenantId ? { ...tenant, unread_count: tenant.unread_count + 1 } : tenant,
    );
    return { ...unchanged, tenants };
  }
  const read = mine || message.channel_id === state.openChannelId;
  const channels = replaceChannel(state.channels, message.channel_id, (channel) => ({
    ...channel,
    last_message: message,
    unread_count: read ? 0 : (channel.unread_count || 0) + 1,
  }));
  if (channels === null) return { ...unchanged, unlistedChannel: true };
  return { ...unchanged, channels: sortByActivity(channels) };
}

/** The push `message.read`: that member's read mark; my own read clears the channel's counter. */
export function onMessageRead(
  channels: Channel[],
  read: { channelId: string; userId: string; lastReadAt: string },
  myId: string | null,
): Channel[] {
  return (
    replaceChannel(channels, read.channelId, (channel) => ({
      ...channel,
      members: channel.members.map((member) =>
        member.user_id === read.userId ? { ...member, last_read_at: read.lastReadAt } : member,
      ),
      unread_count: read.userId === myId ? 0 : channel.unread_count,
    })) ?? channels
  );
}

/** The push `channel.joined`: at the front, unless it is listed already. */
export function withChannelInFront(channels: Channel[], channel: Channel): Channel[] {
  return channels.some((listed) => listed.id === channel.id) ? channels : [channel, ...channels];
}

/** The push `channel.removed`. */
export function withoutChannel(channels: Channel[], channelId: string): Channel[] {
  return channels.some((channel) => channel.id === channelId)
    ? channels.filter((channel) => channel.id !== channelId)
    : channels;
}

/** A message the user sent: the listed channel shows it and moves up; an unlisted one changes nothing. */
export function onMessageSent(channels: Channel[], channelId: string, message: Message): Channel[] {
  const next = replaceChannel(channels, channelId, (channel) => ({ ...channel, last_message: message }));
  return next === null ? channels : sortByActivity(next);
}

/** Opening a channel clears its counter. */
export function withChannelRead(channels: Channel[], channelId: string): Channel[] {
  const found = channels.find((channel) => channel.id === channelId);
  if (found === undefined || found.unread_count === 0) return channels;
  return replaceChannel(channels, channelId, (channel) => ({ ...channel, unread_count: 0 })) ?? channels;
}

/** Switching to a workspace clears its counter in the switcher. */
export function withTenantRead(tenants: Tenant[], tenantId: string): Tenant[] {
  return tenants.map((tenant) => (tenant.id === tenantId ? { ...tenant, unread_count: 0 } : tenant));
}
