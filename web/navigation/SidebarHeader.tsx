// The sidebar's header: the space button on the left (opens the space
// drawer) and the active tab's action buttons on the right.
import { CaretDown, GearSix, PencilSimple, Plus, UserPlus } from "@phosphor-icons/react";
import clsx from "clsx";
import { useCallback, useRef, useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";

import type { Tab } from "../app";
import { PERSONAL_TENANT_ID, type Tenant, type User } from "../server/records";
import { ComposeMenu } from "./ComposeMenu";
import { OwnAvatar } from "./OwnAvatar";
import "./SidebarHeader.css";
import { unreadElsewhere, workspaceInitial } from "./spaceSwitcher";

export type NewConversationMode = "dm" | "group" | "meeting";

const HEADER_ICON_PX = 20;
const CARET_PX = 12;
const OWN_AVATAR_THUMBNAIL_PX = 56;

export interface SidebarHeaderProps {
  currentUser: User;
  tenants: readonly Tenant[];
  currentTenantId: string;
  currentTenantName: string;
  activeTab: Tab;
  onOpenDrawer: () => void;
  onCreateChannel: (mode: NewConversationMode) => void;
  /** Shown on the contacts tab in the personal space, or in a workspace the user administers. */
  onAddContact: (() => void) | null;
  onCreatePublicChannel: () => void;
  /** The open-chat header buttons, shown only once the open-chat terms are agreed. */
  openChatAgreed: boolean;
  onOpenChatModal: (modal: "settings" | "create") => void;
}

export function SidebarHeader(props: SidebarHeaderProps) {
  return (
    <div className="sidebar-header">
      <SpaceButton {...props} />
      <div className="sidebar-header-actions">
        <TabActions {...props} />
      </div>
    </div>
  );
}

function SpaceButton({ currentUser, tenants, currentTenantId, currentTenantName, onOpenDrawer }: SidebarHeaderProps) {
  const { t } = useTranslation();
  const personal = currentTenantId === PERSONAL_TENANT_ID;
  const name = tenants.find((tenant) => tenant.id === currentTenantId)?.name ?? currentTenantName;
  return (
    <button type="button" className="workspace-header-btn" onClick={onOpenDrawer}>
      <span className={clsx("workspace-avatar-small", !personal && "business")}>
        {personal ? <OwnAvatar user={currentUser} thumbnailPx={OWN_AVATAR_THUMBNAIL_PX} /> : workspaceInitial(name)}
        {unreadElsewhere(tenants, currentTenantId) && <span className="workspace-unread-dot" />}
      </span>
      <span className="workspace-header-title">{personal ? t("common.personal") : name}</span>
      <CaretDown className="workspace-header-chevron" size={CARET_PX} />
    </button>
  );
}

function TabActions({
  activeTab,
  onCreateChannel,
  onAddContact,
  onCreatePublicChannel,
  openChatAgreed,
  onOpenChatModal,
}: SidebarHeaderProps) {
  const { t } = useTranslation();
  switch (activeTab) {
    case "chats":
      return <ComposeButton onCreateChannel={onCreateChannel} />;
    case "openchat":
      if (!openChatAgreed) return null;
      return (
        <>
          <HeaderButton title={t("openChat.settings")} onClick={() => onOpenChatModal("settings")}>
            <GearSix size={HEADER_ICON_PX} />
          </HeaderButton>
          <HeaderButton title={t("openChat.createRoom")} onClick={() => onOpenChatModal("create")}>
            <Plus size={HEADER_ICON_PX} />
          </HeaderButton>
        </>
      );
    case "public":
      return (
        <HeaderButton title={t("sidebar.createPublicChannel")} onClick={onCreatePublicChannel}>
          <Plus size={HEADER_ICON_PX} />
        </HeaderButton>
      );
    case "contacts":
      if (onAddContact === null) return null;
      return (
        <HeaderButton title={t("sidebar.addContact")} onClick={onAddContact}>
          <UserPlus size={HEADER_ICON_PX} />
        </HeaderButton>
      );
    default:
      return null;
  }
}

function ComposeButton({ onCreateChannel }: { onCreateChannel: (mode: NewConversationMode) => void }) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const containerRef = useRef<HTMLDivElement>(null);
  const close = useCallback(() => setOpen(false), []);
  return (
    <div className="sidebar-compose" ref={containerRef}>
      <HeaderButton title={t("createChannel.newChat")} pressed={open} onClick={() => setOpen((value) => !value)}>
        <PencilSimple size={HEADER_ICON_PX} />
      </HeaderButton>
      {open && <ComposeMenu onChoose={onCreateChannel} onClose={close} containerRef={containerRef} />}
    </div>
  );
}

interface HeaderButtonProps {
  title: string;
  onClick: () => void;
  pressed?: boolean;
  children: ReactNode;
}

function HeaderButton({ title, onClick, pressed, children }: HeaderButtonProps) {
  return (
    <button
      type="button"
      className="sidebar-header-btn"
      title={title}
      aria-label={title}
      aria-expanded={pressed}
      onClick={onClick}
    >
      {children}
    </button>
  );
}
