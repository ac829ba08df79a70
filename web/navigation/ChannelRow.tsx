// One conversation of the chats tab: picture, name, state icons, time of
// the last message, its preview and the unread count.
import { BellSlash, PencilSimpleSlash, PushPin } from "@phosphor-icons/react";
import clsx from "clsx";
import { memo } from "react";
import { useTranslation } from "react-i18next";

import type { Channel } from "../server/records";
import { ChannelAvatar } from "../widgets/ChannelAvatar";
import { channelDisplayName, leftPeer } from "../widgets/channelDisplayName";
import { OfficialBadge } from "../widgets/OfficialBadge";
import { formatListTime } from "../widgets/timeFormat";
import { isMuted, isPinned, lastMessagePreview, typingHidden } from "./chatList";

const STATE_ICON_PX = 13;

export interface ChannelRowProps {
  channel: Channel;
  myId: string;
  active: boolean;
  onSelect: (id: string) => void;
  /** A right click: the row's menu at the pointer (window pixels), instead of the browser's. */
  onContextMenu?: (channelId: string, x: number, y: number) => void;
}

function showsOfficialBadge(channel: Channel, myId: string): boolean {
  if (channel.type !== "direct") return false;
  if (channel.settings.bot) return true;
  const peer = channel.members.find((member) => member.user_id !== myId)?.user;
  return peer !== null && peer !== undefined && (peer.official || peer.provider === "system");
}

// Memoised: a scroll re-renders the list, and rows whose channel did not change need not.
export const ChannelRow = memo(function ChannelRow({
  channel,
  myId,
  active,
  onSelect,
  onContextMenu,
}: ChannelRowProps) {
  const { t } = useTranslation();
  const pinned = isPinned(channel);
  const preview = leftPeer(channel) === null ? lastMessagePreview(channel.last_message) : t("common.peerLeftPreview");
  return (
    <button
      type="button"
      className={clsx("channel-item", active && "active", pinned && "pinned")}
      data-channel-id={channel.id}
      onClick={() => onSelect(channel.id)}
      onContextMenu={(event) => {
        event.preventDefault();
        onContextMenu?.(channel.id, event.clientX, event.clientY);
      }}
    >
      <span className="avatar-wrapper">
        <ChannelAvatar channel={channel} currentUserId={myId} />
        {channel.type === "self" && <span className="avatar-badge-self">{t("sidebar.me")}</span>}
      </span>
      <span className="channel-info">
        <span className="channel-top">
          <span className="channel-name">{channelDisplayName(channel, myId)}</span>
          {showsOfficialBadge(channel, myId) && <OfficialBadge size={16} />}
          <span className="channel-state-icons" aria-hidden="true">
            {pinned && <PushPin size={STATE_ICON_PX} />}
            {typingHidden(channel) && <PencilSimpleSlash size={STATE_ICON_PX} />}
            {isMuted(channel, myId) && <BellSlash size={STATE_ICON_PX} />}
          </span>
          <span className="channel-time">{formatListTime(channel.last_message?.created_at)}</span>
        </span>
        <span className="channel-bottom">
          <span className="channel-preview">{preview}</span>
          {channel.unread_count > 0 && <span className="unread-badge">{channel.unread_count}</span>}
        </span>
      </span>
    </button>
  );
});
