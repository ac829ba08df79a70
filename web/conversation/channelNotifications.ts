// The two per-conversation switches of the header: notifications (shown at
// once, put back when the server refuses) and the typing indicator (only
// stored; the channel list reloads and brings the new value).
import type { Channel, ChannelMember } from "../server/records";
import type { Rpc } from "./leaveDecision";

export function ownMember(channel: Channel, myId: string): ChannelMember | undefined {
  return channel.members.find((member) => member.user_id === myId);
}

/** On unless the user's own member entry says "none"; an override set by a toggle wins. */
export function notificationsOn(channel: Channel, myId: string, override: boolean | null): boolean {
  if (override !== null) return override;
  return ownMember(channel, myId)?.notification !== "none";
}

export function typingIndicatorOn(channel: Channel): boolean {
  return channel.my_settings.show_typing_indicator !== false;
}

/** Sets the override to `next` at once; a refusal is logged and sets it back. */
export async function toggleChannelNotifications(
  rpc: Rpc,
  channelId: string,
  next: boolean,
  setOverride: (value: boolean) => void,
): Promise<void> {
  setOverride(next);
  try {
    await rpc("updateNotification", { channel_id: channelId, notification: next ? "all" : "none" });
  } catch (error) {
    console.warn("[ChatHeader] notification setting failed:", error);
    setOverride(!next);
  }
}

/** Stores the inverted setting, then asks for the list to reload; a failure is logged. */
export async function toggleTypingIndicator(rpc: Rpc, channel: Channel, reloadChannels: () => void): Promise<void> {
  try {
    await rpc("updateMemberSettings", {
      channel_id: channel.id,
      settings: { show_typing_indicator: !typingIndicatorOn(channel) },
    });
    reloadChannels();
  } catch (error) {
    console.warn("[ChatHeader] typing indicator setting failed:", error);
  }
}

/** Pins the conversation to the top of the list or unpins it, then asks for the list to reload. */
export async function toggleChannelPin(
  rpc: Rpc,
  channel: Channel,
  myId: string,
  reloadChannels: () => void,
  now: () => Date = () => new Date(),
): Promise<void> {
  const pinned = isPinnedToTop(channel, myId);
  try {
    await rpc("updateMemberSettings", {
      channel_id: channel.id,
      settings: { pinned_at: pinned ? null : now().toISOString() },
    });
    reloadChannels();
  } catch (error) {
    console.warn("[ChatHeader] pinning the chat failed:", error);
  }
}

export function isPinnedToTop(channel: Channel, myId: string): boolean {
  return (ownMember(channel, myId)?.pinned_at ?? channel.my_settings.pinned_at) !== null;
}
