// The settings detail pane: one category at a time (notifications,
// general, chats, starred, workspace, account, data, about).
import { useTranslation } from "react-i18next";

import { StarredPane } from "../conversation";
import type { Channel, Tenant, User } from "../server/records";
import { AboutCategory } from "./categories/AboutCategory";
import { AccountCategory } from "./categories/AccountCategory";
import { ChatsCategory } from "./categories/ChatsCategory";
import { DataCategory } from "./categories/DataCategory";
import { GeneralCategory } from "./categories/GeneralCategory";
import { NotificationsCategory } from "./categories/NotificationsCategory";
import { categoryTitleKey } from "./preferences";
import { WorkspaceSettings } from "./workspace/WorkspaceSettings";
import "./SettingsPanel.css";

export type SettingsCategoryId =
  "notifications" | "general" | "chats" | "starred" | "workspace" | "account" | "data" | "about";

export interface SettingsPanelProps {
  /** Any other text shows the generic title. */
  category: string;
  currentUser: User;
  isNarrow: boolean;
  tenants: Tenant[];
  currentTenantId: string;
  onSwitchTenant: (tenantId: string) => void;
  onBack: () => void;
  updateAvailable: { version: string } | null;
  onUpdateClick?: () => void;
  /** Asks the shell to reload the signed-in user. */
  onUserSettingsChanged: () => void;
  onChannelsChanged: () => void;
  onReloadTenants: () => void;
  channels: Channel[];
  onOpenMessage: (channelId: string, messageId: string) => void;
}

function CategoryBody(props: SettingsPanelProps) {
  const user = props.currentUser;
  switch (props.category) {
    case "notifications":
      return <NotificationsCategory user={user} />;
    case "general":
      return <GeneralCategory user={user} onUserSettingsChanged={props.onUserSettingsChanged} />;
    case "chats":
      return <ChatsCategory user={user} onUserSettingsChanged={props.onUserSettingsChanged} />;
    case "starred":
      return (
        <StarredPane
          channels={props.channels}
          currentUserId={user.id}
          onOpenMessage={props.onOpenMessage}
          tenantId={props.currentTenantId}
        />
      );
    case "workspace":
      return (
        <WorkspaceSettings
          currentUser={user}
          tenants={props.tenants}
          currentTenantId={props.currentTenantId}
          onSwitchTenant={props.onSwitchTenant}
          onReloadTenants={props.onReloadTenants}
          onChannelsChanged={props.onChannelsChanged}
        />
      );
    case "account":
      return (
        <AccountCategory user={user} tenantId={props.currentTenantId} onChannelsChanged={props.onChannelsChanged} />
      );
    case "data":
      return <DataCategory />;
    case "about":
      return <AboutCategory updateAvailable={props.updateAvailable} onUpdateClick={props.onUpdateClick} />;
    default:
      return null;
  }
}

export function SettingsPanel(props: SettingsPanelProps) {
  const { t } = useTranslation();
  return (
    <div className="settings-panel">
      <div className="settings-panel-header">
        {props.isNarrow && (
          <button type="button" className="settings-panel-back" title={t("common.back")} onClick={props.onBack}>
            ‹
          </button>
        )}
        <h2 className="settings-panel-title">{t(categoryTitleKey(props.category))}</h2>
      </div>
      <div className="settings-panel-body">
        <div className="settings-panel-content">
          {/* Keyed by category so each opens with its own fresh state. */}
          <CategoryBody key={props.category} {...props} />
        </div>
      </div>
    </div>
  );
}
