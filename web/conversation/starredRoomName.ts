// The name a starred message's room goes by in the starred list. The list
// spans every channel of the workspace, so a room the channel list does not
// hold (left, or not loaded yet) still gets a name.
import { i18n } from "../appearance/i18n";
import type { Channel } from "../server/records";
import { isUntitledGroup, peerGoneTextKey, untitledGroupName } from "../widgets/channelDisplayName";

export function starredRoomName(channels: readonly Channel[], channelId: string, myId: string): string {
  const channel = channels.find((candidate) => candidate.id === channelId);
  if (channel === undefined) return i18n.t("common.unknown");
  if (channel.type === "self") return i18n.t("sidebar.myChat");
  if (isUntitledGroup(channel)) return untitledGroupName(channel, myId);
  if (channel.name.trim() !== "") return channel.name;
  const other = channel.members.find((member) => member.user_id !== myId);
  const nickname = other?.nickname || other?.user?.nickname || "";
  if (nickname !== "") return nickname;
  return i18n.t(channel.type === "direct" ? peerGoneTextKey(channel) : "common.unknown");
}
