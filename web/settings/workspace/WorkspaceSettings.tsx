// The workspace category: the user's workspaces, creating one, and the
// management dialog of each.
import { UsersThree } from "@phosphor-icons/react";
import clsx from "clsx";
import { useState } from "react";
import { useTranslation } from "react-i18next";

import { PERSONAL_TENANT_ID, type Tenant, type User } from "../../server/records";
import { firstGrapheme } from "../../widgets/channelDisplayName";
import { CreateWorkspaceDialog } from "./CreateWorkspaceDialog";
import { ManageWorkspaceDialog } from "./ManageWorkspaceDialog";
import { roleTextKey } from "./workspaceRules";
import "./WorkspaceSettings.css";

const EMPTY_ICON_PX = 72;

export interface WorkspaceSettingsProps {
  currentUser: User;
  tenants: Tenant[];
  currentTenantId: string;
  onSwitchTenant: (tenantId: string) => void;
  onReloadTenants: () => void;
  onChannelsChanged: () => void;
}

export function WorkspaceSettings({
  currentUser,
  tenants,
  currentTenantId,
  onSwitchTenant,
  onReloadTenants,
}: WorkspaceSettingsProps) {
  const { t } = useTranslation();
  // A new key for each opening, so the dialog starts with empty fields.
  const [createKey, setCreateKey] = useState<number | null>(null);
  const [managedId, setManagedId] = useState<string | null>(null);
  const workspaces = tenants.filter((tenant) => !tenant.is_default);
  const managed = workspaces.find((tenant) => tenant.id === managedId) ?? null;

  const created = (id: string | undefined) => {
    setCreateKey(null);
    onReloadTenants();
    if (id !== undefined && id !== "") onSwitchTenant(id);
  };

  const gone = () => {
    setManagedId(null);
    onSwitchTenant(PERSONAL_TENANT_ID);
    onReloadTenants();
  };

  return (
    <div className="settings-section settings-workspaces">
      {workspaces.length === 0 && (
        <div className="settings-workspace-empty">
          <UsersThree size={EMPTY_ICON_PX} />
          <div className="settings-workspace-empty-title">{t("workspace.emptyTitle")}</div>
          <div className="settings-workspace-empty-hint">{t("sidebar.createWorkspaceHint")}</div>
        </div>
      )}
      <button type="button" className="settings-workspace-create" onClick={() => setCreateKey(Date.now())}>
        {t("workspace.create")}
      </button>
      {workspaces.map((tenant) => (
        <WorkspaceRow
          key={tenant.id}
          tenant={tenant}
          current={tenant.id === currentTenantId}
          onOpen={() => setManagedId(tenant.id)}
        />
      ))}
      {createKey !== null && (
        <CreateWorkspaceDialog key={createKey} onCreated={created} onClose={() => setCreateKey(null)} />
      )}
      {managed !== null && (
        <ManageWorkspaceDialog
          key={managed.id}
          tenant={managed}
          currentUser={currentUser}
          onSaved={onReloadTenants}
          onGone={gone}
          onClose={() => setManagedId(null)}
        />
      )}
    </div>
  );
}

function WorkspaceRow({ tenant, current, onOpen }: { tenant: Tenant; current: boolean; onOpen: () => void }) {
  const { t } = useTranslation();
  const kind = tenant.is_business ? t("sidebar.business") : t("common.personal");
  const role = tenant.my_role !== "" ? ` · ${t(roleTextKey(tenant.my_role))}` : "";
  return (
    <button type="button" className={clsx("settings-workspace-row", "clickable", current && "active")} onClick={onOpen}>
      <span className={clsx("settings-workspace-icon", tenant.is_business && "business")}>
        {firstGrapheme(tenant.name.trim()).toUpperCase()}
      </span>
      <span className="settings-workspace-text">
        <span className="settings-workspace-name">
          {tenant.name}
          {current && <span className="settings-workspace-check">✓</span>}
        </span>
        <span className="settings-workspace-meta">
          {kind}
          {role}
        </span>
      </span>
      <span className="settings-workspace-chevron">›</span>
    </button>
  );
}
