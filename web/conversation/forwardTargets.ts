// The conversations a message can be forwarded to: every channel of the
// workspace except the one being read and bot channels, the user's own
// (self) channel first, the others in the server's order.
import type { Channel } from "../server/records";
import { channelDisplayName } from "../widgets/channelDisplayName";

export function forwardTargets(channels: readonly Channel[], currentChannelId: string): Channel[] {
  const kept = channels.filter((channel) => channel.id !== currentChannelId && channel.settings.bot !== true);
  return [...kept.filter((channel) => channel.type === "self"), ...kept.filter((channel) => channel.type !== "self")];
}

/** The channels whose display name contains the filter, ignoring case. */
export function filterTargets(channels: readonly Channel[], filter: string, currentUserId: string): Channel[] {
  const wanted = filter.trim().toLocaleLowerCase();
  if (wanted === "") return [...channels];
  return channels.filter((channel) => channelDisplayName(channel, currentUserId).toLocaleLowerCase().includes(wanted));
}

/** The text key of a channel's kind in the list. */
export function forwardTypeKey(channel: Channel): string {
  switch (channel.type) {
    case "self":
      return "chatArea.forwardTypeSelf";
    case "direct":
      return "chatArea.forwardTypeDirect";
    case "public":
      return "chatArea.forwardTypePublic";
    default:
      return "chatArea.forwardTypeGroup";
  }
}
