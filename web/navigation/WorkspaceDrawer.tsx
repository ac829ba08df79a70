// The space switcher: a panel sliding in from the left over the dimmed
// window, listing the personal space first, then the workspaces.
import { Check, GearSix, Plus } from "@phosphor-icons/react";
import clsx from "clsx";
import { Fragment } from "react";
import { useTranslation } from "react-i18next";

import type { Tenant, User } from "../server/records";
import { OwnAvatar } from "./OwnAvatar";
import { drawerGroups, unreadBadgeText, workspaceInitial, workspaceTypeLine } from "./spaceSwitcher";
import "./WorkspaceDrawer.css";

const OWN_AVATAR_THUMBNAIL_PX = 72;
const ICON_PX = 18;

export interface WorkspaceDrawerProps {
  currentUser: User;
  tenants: readonly Tenant[];
  currentTenantId: string;
  /** The drawer is playing its closing animation. */
  closing: boolean;
  onSwitchTenant: (id: string) => void;
  /** "Manage teams" / "Create team": the workspace settings. */
  onManage: () => void;
  onClose: () => void;
}

export function WorkspaceDrawer({
  currentUser,
  tenants,
  currentTenantId,
  closing,
  onSwitchTenant,
  onManage,
  onClose,
}: WorkspaceDrawerProps) {
  const { t } = useTranslation();
  const { defaults, others } = drawerGroups(tenants);
  const entry = (tenant: Tenant) => (
    <DrawerItem
      key={tenant.id}
      tenant={tenant}
      currentUser={currentUser}
      current={tenant.id === currentTenantId}
      onChoose={() => onSwitchTenant(tenant.id)}
    />
  );

  return (
    <div
      className={clsx("workspace-drawer-overlay", closing && "closing")}
      onClick={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div className="workspace-drawer" role="dialog" aria-label={t("sidebar.spaceSwitcherTitle")}>
        <div className="workspace-drawer-header">{t("sidebar.spaceSwitcherTitle")}</div>
        <div className="workspace-drawer-divider" />
        <div className="workspace-drawer-list">
          {defaults.map(entry)}
          {defaults.length > 0 && others.length > 0 && (
            <div className="workspace-drawer-divider workspace-drawer-space-divider" />
          )}
          {others.map(entry)}
        </div>
        <div className="workspace-drawer-divider" />
        <button type="button" className="workspace-drawer-manage" onClick={onManage}>
          {others.length > 0 ? (
            <Fragment>
              <GearSix size={ICON_PX} />
              <span>{t("sidebar.manageWorkspaces")}</span>
            </Fragment>
          ) : (
            <Fragment>
              <Plus size={ICON_PX} />
              <span className="workspace-drawer-manage-text">
                <span>{t("sidebar.createWorkspace")}</span>
                <span className="workspace-drawer-manage-hint">{t("sidebar.createWorkspaceHint")}</span>
              </span>
            </Fragment>
          )}
        </button>
      </div>
    </div>
  );
}

interface DrawerItemProps {
  tenant: Tenant;
  currentUser: User;
  current: boolean;
  onChoose: () => void;
}

function DrawerItem({ tenant, currentUser, current, onChoose }: DrawerItemProps) {
  const { t } = useTranslation();
  const personal = tenant.is_default;
  const name = personal ? t("common.personal") : tenant.name;
  const typeLine = personal
    ? t("common.personal")
    : workspaceTypeLine(tenant, currentUser.id, { mine: t("sidebar.ownerMe") });
  return (
    <button
      type="button"
      className={clsx("workspace-drawer-item", current && "active")}
      data-tenant-id={tenant.id}
      aria-current={current ? "true" : undefined}
      onClick={onChoose}
    >
      <span className={clsx("workspace-avatar", current && "selected", !personal && "business")}>
        {personal ? (
          <OwnAvatar user={currentUser} thumbnailPx={OWN_AVATAR_THUMBNAIL_PX} />
        ) : (
          workspaceInitial(tenant.name)
        )}
      </span>
      <span className="workspace-drawer-item-text">
        <span className="workspace-drawer-item-name">{name}</span>
        <span className="workspace-drawer-item-type">{typeLine}</span>
      </span>
      {current ? (
        <Check className="workspace-check" size={ICON_PX} />
      ) : (
        tenant.unread_count > 0 && (
          <span className="workspace-unread-badge">{unreadBadgeText(tenant.unread_count)}</span>
        )
      )}
    </button>
  );
}
