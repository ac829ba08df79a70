// (First stub: the sidebar work replaces this file.)
import type { Tab } from "../app";
import type { Channel, User } from "../server/records";

export interface SidebarProps {
  user: User;
  channels: Channel[];
  /** The effective open channel (chats tab, own profile closed), or null. */
  selectedChannelId: string | null;
  activeTab: Tab;
  onSelectChannel(id: string): void;
  onChangeTab(tab: Tab): void;
  onLogout(): void;
}

export function Sidebar(props: SidebarProps) {
  void props;
  return null;
}
