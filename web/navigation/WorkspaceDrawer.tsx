// The space switcher: a panel sliding in from the left over the dimmed
// window, listing the personal space first, then the workspaces.
import type { Tenant, User } from "../server/records";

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

export function WorkspaceDrawer(props: WorkspaceDrawerProps) {
  void props;
  return null;
}
