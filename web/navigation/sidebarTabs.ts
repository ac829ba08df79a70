// The tabs of the sidebar's tab bar per kind of space, with their labels and
// icons, and the settings menu's categories.
import {
  Bell,
  ChatCircle,
  ChatsCircle,
  Database,
  GearSix,
  Hash,
  Info,
  Phone,
  Sliders,
  Star,
  UserCircle,
  UsersThree,
  type Icon,
} from "@phosphor-icons/react";

import type { Tab } from "../app";

export interface SidebarTab {
  id: Tab;
  labelKey: string;
  icon: Icon;
}

const CONTACTS: SidebarTab = { id: "contacts", labelKey: "common.contacts", icon: UserCircle };
const TEAMMATES: SidebarTab = { id: "contacts", labelKey: "sidebar.tabTeammates", icon: UserCircle };
const CALLS: SidebarTab = { id: "calls", labelKey: "sidebar.tabCalls", icon: Phone };
const CHATS: SidebarTab = { id: "chats", labelKey: "common.chat", icon: ChatCircle };
const PUBLIC: SidebarTab = { id: "public", labelKey: "sidebar.tabPublicChannels", icon: Hash };
const OPEN_CHAT: SidebarTab = { id: "openchat", labelKey: "openChat.title", icon: ChatsCircle };
const SETTINGS: SidebarTab = { id: "settings", labelKey: "common.settings", icon: GearSix };

const PERSONAL_TABS: readonly SidebarTab[] = [CONTACTS, CALLS, CHATS, OPEN_CHAT, SETTINGS];
const WORKSPACE_TABS: readonly SidebarTab[] = [TEAMMATES, CALLS, CHATS, PUBLIC, SETTINGS];

/** The tab bar of the personal space or of a workspace, in its order. */
export function tabsForSpace(personal: boolean): readonly SidebarTab[] {
  return personal ? PERSONAL_TABS : WORKSPACE_TABS;
}

/** The tab to move to when the active one does not exist in this kind of space, else null. */
export function fallbackTab(tab: Tab, personal: boolean): Tab | null {
  if (personal && tab === "public") return "chats";
  if (!personal && tab === "openchat") return "chats";
  return null;
}

/** The title above the tab's body: its label, or the chats label for a tab not in the bar. */
export function tabTitleKey(tab: Tab, personal = true): string {
  return tabsForSpace(personal).find((entry) => entry.id === tab)?.labelKey ?? "common.chat";
}

export interface SettingsCategory {
  id: string;
  labelKey: string;
  icon: Icon;
}

export const SETTINGS_CATEGORIES: readonly SettingsCategory[] = [
  { id: "workspace", labelKey: "common.workspace", icon: UsersThree },
  { id: "notifications", labelKey: "sidebar.notifications", icon: Bell },
  { id: "general", labelKey: "sidebar.general", icon: Sliders },
  { id: "chats", labelKey: "sidebar.chats", icon: ChatCircle },
  { id: "starred", labelKey: "starred.title", icon: Star },
  { id: "account", labelKey: "sidebar.account", icon: UserCircle },
  { id: "data", labelKey: "sidebar.data", icon: Database },
  { id: "about", labelKey: "sidebar.about", icon: Info },
];
