// The workspace category: the user's workspaces, creating one, and the
// management dialog of each.
import type { Tenant, User } from "../../server/records";

export interface WorkspaceSettingsProps {
  currentUser: User;
  tenants: Tenant[];
  currentTenantId: string;
  onSwitchTenant: (tenantId: string) => void;
  onReloadTenants: () => void;
  onChannelsChanged: () => void;
}

export function WorkspaceSettings(props: WorkspaceSettingsProps) {
  void props;
  return <div className="settings-section" />;
}
