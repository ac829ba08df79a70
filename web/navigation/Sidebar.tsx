// The left column of the main window: the space button and the tab's
// actions, the tab's title and body, the dialogs opened from it, the update
// banner and the tab bar. The root owns every selection; the sidebar shows
// them and reports choices through its callbacks. What it holds itself (the
// search text, open menus and dialogs, each tab's data) starts fresh when
// it is mounted again.
import clsx from "clsx";
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";

import type { OpenChatSelection, Tab } from "../app";
import { OpenChatSidebar, type OpenChatModalRequest } from "../openchat";
import { PERSONAL_TENANT_ID, type Channel, type Tenant, type User } from "../server/records";
import "./Sidebar.css";
import { AddContactDialog } from "./AddContactDialog";
import { CallsTab, type MeetingJoinRequest } from "./CallsTab";
import { ChatList } from "./ChatList";
import { ContactsTab } from "./ContactsTab";
import { CreatePublicChannelDialog } from "./CreatePublicChannelDialog";
import { PublicChannelsTab } from "./PublicChannelsTab";
import { SettingsMenu } from "./SettingsMenu";
import { SidebarHeader, type NewConversationMode } from "./SidebarHeader";
import { fallbackTab, tabsForSpace, tabTitleKey } from "./sidebarTabs";
import { UpdateBanner } from "./UpdateBanner";
import { useCallHistory } from "./useCallHistory";
import { useChannelFullNotice } from "./useChannelFullNotice";
import { useContacts } from "./useContacts";
import { useInviteLink } from "./useInviteLink";
import { useOpenChatStatus } from "./useOpenChatStatus";
import { useSidebarSearch } from "./useSidebarSearch";
import { WorkspaceDrawer } from "./WorkspaceDrawer";

export interface SidebarProps {
  currentUser: User;
  /** The current space's channels, newest activity first. */
  channels: Channel[];
  /** The server's list of the current space has arrived (not only the cached one). */
  channelsConfirmed?: boolean;
  /** The effective open channel (chats tab, own profile closed), or null. */
  selectedChannelId: string | null;
  activeTab: Tab;
  /** The narrow layout: the sidebar fills the window. */
  isNarrow?: boolean;
  tenants?: readonly Tenant[];
  /** The space on screen; the personal one when not given. */
  currentTenantId?: string;
  /** The space's name while its record is not (yet) among `tenants`. */
  currentTenantName?: string;
  onSwitchTenant?: (id: string) => void;
  /** Reloads the channel list; awaited where the fresh list is needed. */
  onRefreshChannels?: () => Promise<void>;
  onSelectChannel: (id: string, messageId?: string) => void;
  /** Shows a person's profile in the detail pane. */
  onSelectContact?: (user: User) => void;
  selectedContactId?: string | null;
  onTabChange: (tab: Tab) => void;
  onShowProfile?: () => void;
  onCreateChannel?: (mode: NewConversationMode) => void;
  onJoinMeeting?: (request: MeetingJoinRequest) => void;
  selectedSettingsCategory?: string;
  profileSelected?: boolean;
  onSelectSettingsCategory?: (id: string) => void;
  updateAvailable?: { version: string } | null;
  onUpdateClick?: () => void;
  onLogout: () => void;
  openChatSelection?: OpenChatSelection | null;
  onOpenChatSelect?: (selection: OpenChatSelection | null) => void;
}

type DrawerPhase = "closed" | "open" | "closing";
const DRAWER_CLOSE_MS = 250;

const noop = () => {};
const resolved = () => Promise.resolve();

export function Sidebar({
  currentUser,
  channels,
  channelsConfirmed = false,
  selectedChannelId,
  activeTab,
  isNarrow,
  tenants = [],
  currentTenantId = PERSONAL_TENANT_ID,
  currentTenantName = "",
  onSwitchTenant = noop,
  onRefreshChannels = resolved,
  onSelectChannel,
  onSelectContact = noop,
  selectedContactId = null,
  onTabChange,
  onShowProfile = noop,
  onCreateChannel = noop,
  onJoinMeeting,
  selectedSettingsCategory = "general",
  profileSelected = false,
  onSelectSettingsCategory = noop,
  updateAvailable = null,
  onUpdateClick,
  onLogout,
  openChatSelection = null,
  onOpenChatSelect = noop,
}: SidebarProps) {
  const { t } = useTranslation();
  const personal = currentTenantId === PERSONAL_TENANT_ID;
  const tenant = tenants.find((entry) => entry.id === currentTenantId) ?? null;
  const workspaceName = tenant?.name ?? currentTenantName;

  const search = useSidebarSearch(activeTab, currentTenantId);
  const callHistory = useCallHistory(currentTenantId, activeTab === "calls");
  const contacts = useContacts({
    currentUser,
    currentTenantId,
    tenant,
    active: activeTab === "contacts",
    searchQuery: activeTab === "contacts" ? search.query : "",
  });
  const inviteLink = useInviteLink(personal);
  const publicJoinNotice = useChannelFullNotice(currentTenantId);

  const [drawer, setDrawer] = useState<DrawerPhase>("closed");
  const [addContactSnapshot, setAddContactSnapshot] = useState<ReadonlySet<string> | null>(null);
  const [createPublicOpen, setCreatePublicOpen] = useState(false);
  const openChat = useOpenChatStatus(personal, currentUser.id);
  const [openChatModal, setOpenChatModal] = useState<OpenChatModalRequest>(null);

  useEffect(() => {
    const replacement = fallbackTab(activeTab, personal);
    if (replacement !== null) onTabChange(replacement);
  }, [activeTab, personal, onTabChange]);

  useEffect(() => {
    if (drawer !== "closing") return;
    const timer = setTimeout(() => setDrawer("closed"), DRAWER_CLOSE_MS);
    return () => clearTimeout(timer);
  }, [drawer]);

  const closeDrawer = () => setDrawer((phase) => (phase === "open" ? "closing" : phase));
  const openWorkspaceSettings = () => {
    onTabChange("settings");
    onSelectSettingsCategory("workspace");
  };
  const openAddContact = () => {
    void contacts.addedSnapshot().then((added) => {
      if (added !== null) setAddContactSnapshot(added);
    });
  };
  const canAddContact = activeTab === "contacts" && (personal || tenant?.is_admin === true);

  return (
    <div className={clsx("sidebar", isNarrow === true && "sidebar-full")}>
      <SidebarHeader
        currentUser={currentUser}
        tenants={tenants}
        currentTenantId={currentTenantId}
        currentTenantName={currentTenantName}
        activeTab={activeTab}
        onOpenDrawer={() => setDrawer("open")}
        onCreateChannel={onCreateChannel}
        onAddContact={canAddContact ? openAddContact : null}
        onCreatePublicChannel={() => setCreatePublicOpen(true)}
        openChatAgreed={openChat.agreed}
        onOpenChatModal={setOpenChatModal}
      />
      <div className="sidebar-tab-title">{t(tabTitleKey(activeTab, personal))}</div>
      {drawer !== "closed" && (
        <WorkspaceDrawer
          currentUser={currentUser}
          tenants={tenants}
          currentTenantId={currentTenantId}
          closing={drawer === "closing"}
          onSwitchTenant={(id) => {
            onSwitchTenant(id);
            closeDrawer();
          }}
          onManage={() => {
            closeDrawer();
            openWorkspaceSettings();
          }}
          onClose={closeDrawer}
        />
      )}
      <div className="sidebar-content">
        {activeTab === "chats" && (
          <ChatList
            channels={channels}
            myId={currentUser.id}
            currentUser={currentUser}
            selectedChannelId={selectedChannelId}
            onSelectChannel={onSelectChannel}
            searchText={search.text}
            onSearchText={search.setText}
            searchQuery={search.query}
            currentTenantId={currentTenantId}
            channelsConfirmed={channelsConfirmed}
            onRefreshChannels={onRefreshChannels}
            firstSteps={{
              inviteLink,
              onCreateWorkspace: openWorkspaceSettings,
              onBrowseOpenChat: () => onTabChange("openchat"),
              onInviteTeammates: openAddContact,
              openChatUnavailable: openChat.unavailable,
            }}
          />
        )}
        {activeTab === "contacts" && (
          <ContactsTab
            contacts={contacts}
            currentUser={currentUser}
            personal={personal}
            workspaceName={workspaceName}
            searchText={search.text}
            onSearchText={search.setText}
            selectedContactId={selectedContactId}
            onSelectContact={onSelectContact}
            onShowProfile={onShowProfile}
          />
        )}
        {activeTab === "calls" && (
          <CallsTab
            history={callHistory}
            myId={currentUser.id}
            onJoinMeeting={onJoinMeeting}
            onSelectContact={onSelectContact}
          />
        )}
        {activeTab === "public" && !personal && (
          <PublicChannelsTab
            channels={channels}
            myId={currentUser.id}
            selectedChannelId={selectedChannelId}
            currentTenantId={currentTenantId}
            searchText={search.text}
            onSearchText={search.setText}
            searchQuery={search.query}
            onRefreshChannels={onRefreshChannels}
            onSelectChannel={onSelectChannel}
            onTabChange={onTabChange}
            channelFull={publicJoinNotice.info}
            onChannelFull={publicJoinNotice.set}
          />
        )}
        {activeTab === "openchat" && personal && (
          <OpenChatSidebar
            selection={openChatSelection}
            onSelect={onOpenChatSelect}
            modal={openChatModal}
            onModalChange={setOpenChatModal}
            onOpenPhoneVerify={() => {
              onTabChange("settings");
              onSelectSettingsCategory("account");
            }}
          />
        )}
        {activeTab === "settings" && (
          <SettingsMenu
            currentUser={currentUser}
            selectedCategory={selectedSettingsCategory}
            profileSelected={profileSelected}
            onShowProfile={onShowProfile}
            onSelectCategory={onSelectSettingsCategory}
            onLogout={onLogout}
          />
        )}
      </div>
      {addContactSnapshot !== null && (
        <AddContactDialog
          currentUser={currentUser}
          currentTenantId={currentTenantId}
          personal={personal}
          alreadyAdded={addContactSnapshot}
          inviteLink={inviteLink}
          onAdded={() => void contacts.reload()}
          onClose={() => setAddContactSnapshot(null)}
        />
      )}
      {createPublicOpen && (
        <CreatePublicChannelDialog
          currentTenantId={currentTenantId}
          onClose={() => setCreatePublicOpen(false)}
          onRefreshChannels={onRefreshChannels}
          onSelectChannel={onSelectChannel}
          onTabChange={onTabChange}
        />
      )}
      {updateAvailable !== null && onUpdateClick !== undefined && (
        <UpdateBanner version={updateAvailable.version} onClick={onUpdateClick} />
      )}
      <nav className="sidebar-tabs">
        {tabsForSpace(personal).map(({ id, labelKey, icon: Icon }) => {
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
              onClick={() => onTabChange(id)}
            >
              <Icon size={24} />
              {id === "openchat" && openChat.showNew && <span className="sidebar-tab-new">NEW</span>}
            </button>
          );
        })}
      </nav>
    </div>
  );
}
