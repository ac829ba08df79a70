// The settings detail pane: one category at a time (notifications,
// general, chats, starred, workspace, account, data, about).
import type { Channel, Tenant, User } from "../server/records";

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

export function SettingsPanel(props: SettingsPanelProps) {
  void props;
  return <div className="settings-panel" />;
}
