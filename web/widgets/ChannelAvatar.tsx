// The round picture of a conversation: its photo (or the peer's), the
// member mosaic of a group without one, else the name's initial.
import clsx from "clsx";
import { useTranslation } from "react-i18next";

import "../styles/identity.css";
import type { Channel } from "../server/records";
import { StorageClient } from "../server/storage";
import { channelAvatarUrl, channelInitial } from "./channelDisplayName";
import { GroupAvatar } from "./GroupAvatar";

const THUMBNAIL_PX = 80;

export interface ChannelAvatarProps {
  channel: Channel;
  currentUserId: string | null | undefined;
  className?: string;
}

export function ChannelAvatar({ channel, currentUserId, className }: ChannelAvatarProps) {
  // The initial comes from the display name, which is a translated text for
  // some channels: follow the language.
  useTranslation();
  const isGroupLike = channel.type === "group" || channel.type === "public";
  if (isGroupLike && (channel.avatar_url ?? "") === "") {
    return (
      <div className={clsx("channel-avatar", "channel-avatar-group", className)}>
        <GroupAvatar channel={channel} currentUserId={currentUserId} />
      </div>
    );
  }
  const path = channelAvatarUrl(channel, currentUserId);
  return (
    <div className={clsx("channel-avatar", className)}>
      {path === null ? (
        channelInitial(channel, currentUserId)
      ) : (
        <img
          className="avatar-img"
          src={StorageClient.client().getThumbnailUrl(path, THUMBNAIL_PX)}
          alt=""
          draggable={false}
        />
      )}
    </div>
  );
}
