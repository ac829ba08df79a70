// The sidebar's header: the space button on the left (opens the space
// drawer) and the active tab's action buttons on the right.
import type { Tab } from "../app";
import type { Tenant, User } from "../server/records";

export type NewConversationMode = "dm" | "group" | "meeting";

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
  void props;
  return <div className="sidebar-header" />;
}
