// The rows of the "Team chats" tab: a room found by the search (members,
// description, a Join pill when the user is not in it) and one of the
// user's own public rooms (last message time, preview, unread count).
import clsx from "clsx";
import { memo } from "react";
import { useTranslation } from "react-i18next";

import type { Channel } from "../server/records";
import { formatListTime } from "../widgets/timeFormat";
import "../styles/identity.css";
import { lastMessagePreview } from "./chatList";

function RoomAvatar() {
  return (
    <span className="channel-avatar public-channel-avatar" aria-hidden="true">
      #
    </span>
  );
}

export interface PublicRowProps {
  channel: Channel;
  onClick: (channel: Channel) => void;
}

export const PublicSearchResultRow = memo(function PublicSearchResultRow({ channel, onClick }: PublicRowProps) {
  const { t } = useTranslation();
  return (
    <button
      type="button"
      className="channel-item public-search-result"
      data-channel-id={channel.id}
      onClick={() => onClick(channel)}
    >
      <RoomAvatar />
      <span className="channel-info">
        <span className="channel-top">
          <span className="channel-name">{channel.name !== "" ? channel.name : t("common.noName")}</span>
          <span className="channel-time">{t("sidebar.memberCount", { count: channel.member_count })}</span>
        </span>
        <span className="channel-bottom">
          {channel.description !== "" && <span className="channel-preview">{channel.description}</span>}
          {!channel.is_member && <span className="join-badge">{t("sidebar.join")}</span>}
        </span>
      </span>
    </button>
  );
});

export interface MyPublicChannelRowProps extends PublicRowProps {
  active: boolean;
}

export const MyPublicChannelRow = memo(function MyPublicChannelRow({
  channel,
  active,
  onClick,
}: MyPublicChannelRowProps) {
  const { t } = useTranslation();
  return (
    <button
      type="button"
      className={clsx("channel-item", active && "active")}
      data-channel-id={channel.id}
      onClick={() => onClick(channel)}
    >
      <RoomAvatar />
      <span className="channel-info">
        <span className="channel-top">
          <span className="channel-name">{channel.name !== "" ? channel.name : t("common.noName")}</span>
          <span className="channel-time">{formatListTime(channel.last_message?.created_at)}</span>
        </span>
        <span className="channel-bottom">
          <span className="channel-preview">{lastMessagePreview(channel.last_message)}</span>
          {channel.unread_count > 0 && <span className="unread-badge">{channel.unread_count}</span>}
        </span>
      </span>
    </button>
  );
});
