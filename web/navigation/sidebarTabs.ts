// The tabs of the sidebar's tab bar, in their order, with their labels and icons.
import { ChatCircle, ChatsCircle, GearSix, Phone, UserCircle, type Icon } from "@phosphor-icons/react";

import type { Tab } from "../app";

export interface SidebarTab {
  id: Tab;
  labelKey: string;
  icon: Icon;
}

export const SIDEBAR_TABS: readonly SidebarTab[] = [
  { id: "contacts", labelKey: "common.contacts", icon: UserCircle },
  { id: "calls", labelKey: "sidebar.tabCalls", icon: Phone },
  { id: "chats", labelKey: "common.chat", icon: ChatCircle },
  { id: "openchat", labelKey: "openChat.title", icon: ChatsCircle },
  { id: "settings", labelKey: "common.settings", icon: GearSix },
];

/** The title above the tab's body: its label, or the chats label for a tab not in the bar. */
export function tabTitleKey(tab: Tab): string {
  return SIDEBAR_TABS.find((entry) => entry.id === tab)?.labelKey ?? "common.chat";
}
