// One room in the tab's lists: a joined room, or one found by browsing.
import clsx from "clsx";
import { useTranslation } from "react-i18next";

import type { OpenChatRoom } from "../server/featureRecords";
import { LanguageBadge } from "./LanguageBadge";
import { OpenChatAvatar } from "./OpenChatAvatar";
import { OpenChatTag } from "./OpenChatTag";

export interface RoomRowProps {
  room: OpenChatRoom;
  joined: boolean;
  selected: boolean;
  onClick: () => void;
}

export function RoomRow({ room, joined, selected, onClick }: RoomRowProps) {
  const { t } = useTranslation();
  const members = t("openChat.memberCountFormat", { a: room.member_count, b: room.max_members });
  const owner = room.owner.nickname;
  return (
    <button type="button" className={clsx("oc-row", selected && "selected")} data-room-id={room.id} onClick={onClick}>
      <OpenChatAvatar url={room.avatar_url} name={room.name} size={44} />
      <span className="oc-row-body">
        <span className="oc-row-title">
          <span className="oc-row-name">{room.name}</span>
          {room.official && <OpenChatTag text={t("openChat.official")} filled />}
          {room.closed && <OpenChatTag text={t("openChat.closedTag")} />}
        </span>
        {!joined && room.description !== "" && <span className="oc-row-line">{room.description}</span>}
        <span className="oc-row-meta">
          <LanguageBadge code={room.language} />
          <span>{owner === "" ? members : `${members} · ${t("openChat.ownerNameFormat", { a: owner })}`}</span>
        </span>
      </span>
      {joined && room.unread_count > 0 && <span className="oc-unread">{room.unread_count}</span>}
    </button>
  );
}
