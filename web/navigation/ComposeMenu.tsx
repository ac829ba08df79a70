// The chats tab's compose menu: a one-to-one chat, a group chat or a meeting.
// A mouse-down anywhere outside the compose container (the header button
// and this menu) closes it.
import { User, UsersThree, VideoCamera } from "@phosphor-icons/react";
import { useEffect, type RefObject } from "react";
import { useTranslation } from "react-i18next";

import type { NewConversationMode } from "./SidebarHeader";

const ICON_PX = 18;

export interface ComposeMenuProps {
  onChoose: (mode: NewConversationMode) => void;
  onClose: () => void;
  /** The element holding the menu and the button that opens it; mouse-downs inside it keep the menu. */
  containerRef: RefObject<HTMLElement | null>;
}

export function ComposeMenu({ onChoose, onClose, containerRef }: ComposeMenuProps) {
  const { t } = useTranslation();

  useEffect(() => {
    const onMouseDown = (event: MouseEvent) => {
      const container = containerRef.current;
      if (container !== null && event.target instanceof Node && container.contains(event.target)) return;
      onClose();
    };
    document.addEventListener("mousedown", onMouseDown);
    return () => document.removeEventListener("mousedown", onMouseDown);
  }, [containerRef, onClose]);

  const choose = (mode: NewConversationMode) => {
    onClose();
    onChoose(mode);
  };

  return (
    <div className="sidebar-compose-menu" role="menu">
      <button type="button" role="menuitem" onClick={() => choose("dm")}>
        <User size={ICON_PX} />
        <span>{t("createChannel.directChat")}</span>
      </button>
      <button type="button" role="menuitem" onClick={() => choose("group")}>
        <UsersThree size={ICON_PX} />
        <span>{t("createChannel.groupChat")}</span>
      </button>
      <div className="sidebar-compose-sep" role="separator" />
      <button type="button" role="menuitem" className="accent" onClick={() => choose("meeting")}>
        <VideoCamera size={ICON_PX} />
        <span>{t("createChannel.meeting")}</span>
      </button>
    </div>
  );
}
