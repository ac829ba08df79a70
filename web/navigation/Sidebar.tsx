// The left column of the main window: the active tab's title and body
// above the tab bar. The root owns every selection; the sidebar shows them
// and reports choices through its callbacks.
import clsx from "clsx";
import { useTranslation } from "react-i18next";

import type { Tab } from "../app";
import { PERSONAL_TENANT_ID, type Channel, type User } from "../server/records";
import "./Sidebar.css";
import { CallsTab, type MeetingJoinRequest } from "./CallsTab";
import { ChatList } from "./ChatList";
import { SIDEBAR_TABS, tabTitleKey } from "./sidebarTabs";
import { useCallHistory } from "./useCallHistory";

export interface SidebarProps {
  user: User;
  channels: Channel[];
  /** The effective open channel (chats tab, own profile closed), or null. */
  selectedChannelId: string | null;
  activeTab: Tab;
  onSelectChannel: (id: string) => void;
  onChangeTab: (tab: Tab) => void;
  onLogout: () => void;
  /** The narrow layout: the sidebar fills the window. */
  isNarrow?: boolean;
  /** The space on screen; the personal one when not given. */
  currentTenantId?: string;
  onJoinMeeting?: (request: MeetingJoinRequest) => void;
  /** Shows a person's profile in the detail pane. */
  onSelectContact?: (user: User) => void;
}

export function Sidebar({
  user,
  channels,
  selectedChannelId,
  activeTab,
  onSelectChannel,
  onChangeTab,
  isNarrow,
  currentTenantId = PERSONAL_TENANT_ID,
  onJoinMeeting,
  onSelectContact,
}: SidebarProps) {
  const { t } = useTranslation();
  const callHistory = useCallHistory(currentTenantId, activeTab === "calls");
  return (
    <div className={clsx("sidebar", isNarrow === true && "sidebar-full")}>
      <div className="sidebar-tab-title">{t(tabTitleKey(activeTab))}</div>
      <div className="sidebar-content">
        {activeTab === "chats" && (
          <ChatList
            channels={channels}
            myId={user.id}
            selectedChannelId={selectedChannelId}
            onSelectChannel={onSelectChannel}
          />
        )}
        {activeTab === "calls" && (
          <CallsTab
            history={callHistory}
            myId={user.id}
            onJoinMeeting={onJoinMeeting}
            onSelectContact={onSelectContact}
          />
        )}
      </div>
      <nav className="sidebar-tabs">
        {SIDEBAR_TABS.map(({ id, labelKey, icon: Icon }) => {
          const label = t(labelKey);
          const active = id === activeTab;
          return (
            <button
              key={id}
              type="button"
              className={clsx("sidebar-tab", active && "active")}
              data-tab={id}
              title={label}
              aria-label={label}
              aria-current={active ? "page" : undefined}
              onClick={() => onChangeTab(id)}
            >
              <Icon size={24} />
            </button>
          );
        })}
      </nav>
    </div>
  );
}
