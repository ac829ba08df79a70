// The top of a room or DM: back (narrow layout), the title that opens the
// room information, and the room menu with notifications and leaving.
import { CaretLeft, DotsThreeVertical } from "@phosphor-icons/react";
import { useState } from "react";
import { useTranslation } from "react-i18next";

import { OpenChatAvatar } from "./OpenChatAvatar";
import { OpenChatTag } from "./OpenChatTag";
import type { OpenChatRoomController } from "./types";
import { useWindowClickClose } from "./useWindowClickClose";

export interface OpenChatRoomHeaderProps {
  ctl: OpenChatRoomController;
  isNarrow: boolean;
  onBack: () => void;
  onOpenInfo: () => void;
  onLeave: () => void;
}

export function OpenChatRoomHeader({ ctl, isNarrow, onBack, onOpenInfo, onLeave }: OpenChatRoomHeaderProps) {
  const { t } = useTranslation();
  const [menuOpen, setMenuOpen] = useState(false);
  useWindowClickClose(menuOpen, () => setMenuOpen(false));

  const name = ctl.isDM ? (ctl.dm?.peer.nickname ?? "") : (ctl.room?.name ?? "");
  const avatar = ctl.isDM ? (ctl.dm?.peer.avatar_url ?? null) : (ctl.room?.avatar_url ?? null);
  const subtitle = ctl.isDM
    ? t("openChat.dmFromFormat", { a: ctl.dm?.origin.name ?? "" })
    : t("openChat.membersCountFormat", { a: ctl.room?.member_count ?? 0 });
  const notification = ctl.me?.notification ?? "all";

  return (
    <div className="oc-header">
      {isNarrow && (
        <button type="button" className="oc-icon-button" aria-label={t("common.back")} onClick={onBack}>
          <CaretLeft size={20} />
        </button>
      )}
      <button type="button" className="oc-title" disabled={ctl.isDM} onClick={onOpenInfo}>
        <OpenChatAvatar url={avatar} name={name} size={32} />
        <span className="oc-title-text">
          <span className="oc-title-name">{name}</span>
          <span className="oc-title-sub">
            {subtitle}
            {ctl.closed && <OpenChatTag text={t("openChat.closedTag")} />}
          </span>
        </span>
      </button>
      <div className="oc-menu-anchor">
        <button
          type="button"
          className="oc-icon-button"
          aria-label={t("openChat.roomMenu")}
          title={t("openChat.roomMenu")}
          onClick={(event) => {
            event.stopPropagation();
            setMenuOpen((open) => !open);
          }}
        >
          <DotsThreeVertical size={20} />
        </button>
        {menuOpen && (
          <div className="oc-popup right" role="menu">
            {!ctl.isDM && (
              <>
                <button type="button" role="menuitem" onClick={onOpenInfo}>
                  {t("openChat.roomInfo")}
                </button>
                <button
                  type="button"
                  role="menuitem"
                  onClick={() => void ctl.setNotification(notification === "none" ? "all" : "none")}
                >
                  {notification === "none" ? "☐ " : "☑ "}
                  {t("openChat.notification")}
                </button>
              </>
            )}
            <button type="button" role="menuitem" className="danger" onClick={onLeave}>
              {t(ctl.isDM ? "openChat.leaveDM" : "openChat.leaveRoom")}
            </button>
          </div>
        )}
      </div>
    </div>
  );
}
