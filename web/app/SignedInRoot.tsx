// The signed-in window: the sidebar beside the detail pane, the connection
// banner, the toasts, the call and meeting screens, and the seams of the
// areas it hosts. Its code loads when someone signs in (or the boot finds a
// stored session), so the sign-in screen carries none of it.
import { useCallback, type CSSProperties } from "react";
import { useTranslation } from "react-i18next";
import { callSeams, CallScreenHost, meetingSeams, MeetingScreenHost } from "../calls";
import { ChatArea, pendingSendsSeams } from "../conversation";
import { DragOutStatusToast, MediaBrowser } from "../media";
import { CreateChannelModal, Sidebar, UserProfile, type NewConversationMode } from "../navigation";
import { openChatSeams, OpenChatPane } from "../openchat";
import type { Channel, User } from "../server/records";
import type { ProfileProps, ReportModalProps, SettingsPanelProps } from "../settings";
import { useStore } from "../widgets/createStore";
import { lazyScreen } from "../widgets/lazyScreen";
import { effectiveOpenChannelId, useApp, type AppContext, type Seams } from "./appContext";
import { useConnectionBanner } from "./connectionBanner";
import { detailPane, emptyHintKey, sidebarShown, type LayoutInput } from "./layout";
import { dismissToast, InAppToastStack } from "./notifications";
import {
  backToList,
  changeTab,
  channelCreated,
  clearSelectedContact,
  closeNewConversation,
  closeOwnProfile,
  closeSettingsDetail,
  consumeJumpTarget,
  contactBlocked,
  joinMeeting,
  leaveChannel,
  logout,
  meetingCreated,
  openNewConversation,
  openWorkspaceSettings,
  ownProfileUpdated,
  selectChannelFromSidebar,
  selectContact,
  selectOpenChatEntry,
  selectSettingsCategory,
  showOwnProfile,
} from "./rootActions";
import type { Services } from "./services";
import { SessionSaveNotice } from "./SessionSaveNotice";
import { CHANNELS_CHANGED_EVENT, dispatchPageEvent, USER_SETTINGS_CHANGED_EVENT } from "./session/pageEvents";
import { startSidebarResize } from "./sidebarResize";
import { installUpdate, UpdatePrompts } from "./updates";
import { loadTenants, openDirectChat, reloadChannels, selectTenant } from "./workspaces";

// The settings load with the settings tab, the own profile or a report.
const SettingsPanel = lazyScreen<SettingsPanelProps>(() =>
  import("../settings").then((module) => module.SettingsPanel),
);
const OwnProfile = lazyScreen<ProfileProps>(() => import("../settings").then((module) => module.OwnProfile));
const ReportModal = lazyScreen<ReportModalProps>(() => import("../settings").then((module) => module.ReportModal));

/** The seams of the areas this window hosts; `currentUserId` is read when a restore runs. */
export function signedInSeams(services: Services, currentUserId: () => string | null): Partial<Seams> {
  return {
    ...pendingSendsSeams(currentUserId),
    ...callSeams(services),
    ...meetingSeams(services),
    ...openChatSeams(services),
  };
}

export function SignedInRoot({ user }: { user: User }) {
  const app = useApp();
  const { t } = useTranslation();
  const { connected } = useStore(app.stores.session);
  const view = useStore(app.stores.view);
  const { channels, confirmed } = useStore(app.stores.channels);
  const workspace = useStore(app.stores.workspace);
  const update = useStore(app.stores.update);
  const toasts = useStore(app.stores.toasts);
  const bannerShown = useConnectionBanner(connected);
  // One handler for the window's life: a toast's timer starts again whenever its handler changes.
  const closeToast = useCallback((id: string) => dismissToast(app, id), [app]);

  const selected = channels.find((channel) => channel.id === view.selectedChannelId) ?? null;
  const layout: LayoutInput = { ...view, channelListed: selected !== null };
  const pane = detailPane(layout);
  const columnStyle: CSSProperties = view.narrow
    ? { flex: 1 }
    : { width: view.sidebarWidth, minWidth: view.sidebarWidth };

  return (
    <div className={bannerShown ? "app has-banner" : "app"}>
      {bannerShown && <div className="connection-banner">{t("app.connectingToServer")}</div>}
      <InAppToastStack items={toasts.items} onClose={closeToast} />
      <DragOutStatusToast />
      {sidebarShown(layout) && (
        <div className="sidebar-wrapper" style={columnStyle}>
          <Sidebar
            currentUser={user}
            channels={channels}
            channelsConfirmed={confirmed}
            selectedChannelId={effectiveOpenChannelId(view)}
            activeTab={view.tab}
            isNarrow={view.narrow}
            tenants={workspace.tenants}
            currentTenantId={workspace.currentId}
            currentTenantName={workspace.currentName}
            onSwitchTenant={(id) => void selectTenant(app, id)}
            onRefreshChannels={() => reloadChannels(app)}
            onSelectChannel={(id, messageId) => selectChannelFromSidebar(app, id, messageId)}
            onSelectContact={(contact) => selectContact(app, contact)}
            selectedContactId={view.selectedContact?.id ?? null}
            onTabChange={(tab) => changeTab(app, tab)}
            onShowProfile={() => showOwnProfile(app)}
            onCreateChannel={(mode) => openNewConversation(app, mode)}
            onJoinMeeting={(request) =>
              "code" in request ? joinMeeting(app, "", request.code) : joinMeeting(app, request.meetingId)
            }
            selectedSettingsCategory={view.settingsCategory}
            profileSelected={view.ownProfileOpen}
            onSelectSettingsCategory={(id) => selectSettingsCategory(app, id)}
            updateAvailable={update.available}
            onUpdateClick={() => void installUpdate(app, update.optional?.updateUrl)}
            onLogout={() => void logout(app)}
            openChatSelection={view.openChatSelection}
            onOpenChatSelect={(selection) => selectOpenChatEntry(app, selection)}
          />
          {!view.narrow && <div className="resize-handle" onMouseDown={(event) => startSidebarResize(app, event)} />}
        </div>
      )}
      {pane === "chat" && selected !== null && <ChatPane app={app} user={user} channel={selected} />}
      {pane === "settings" && (
        <SettingsPanel
          category={view.settingsCategory}
          currentUser={user}
          isNarrow={view.narrow}
          tenants={workspace.tenants}
          currentTenantId={workspace.currentId}
          onSwitchTenant={(id) => void selectTenant(app, id)}
          onBack={() => closeSettingsDetail(app)}
          updateAvailable={update.available}
          onUpdateClick={() => void installUpdate(app, update.optional?.updateUrl)}
          onUserSettingsChanged={() => dispatchPageEvent(USER_SETTINGS_CHANGED_EVENT)}
          onChannelsChanged={() => dispatchPageEvent(CHANNELS_CHANGED_EVENT)}
          onReloadTenants={() => void loadTenants(app)}
          channels={channels}
          onOpenMessage={(channelId, messageId) => selectChannelFromSidebar(app, channelId, messageId)}
        />
      )}
      {pane === "ownProfile" && (
        <OwnProfile
          user={user}
          isNarrow={view.narrow}
          onClose={() => closeOwnProfile(app)}
          onUserUpdate={(next) => ownProfileUpdated(app, next)}
        />
      )}
      {pane === "openchat" && (
        <OpenChatPane
          selection={view.openChatSelection}
          onSelect={(selection) => selectOpenChatEntry(app, selection)}
          isNarrow={view.narrow}
        />
      )}
      {pane === "contact" && view.selectedContact !== null && (
        <UserProfile
          key={view.selectedContact.id}
          user={view.selectedContact}
          embedded
          isNarrow={view.narrow}
          channelId={directChannelWith(channels, view.selectedContact.id)}
          onClose={() => clearSelectedContact(app)}
          onSendMessage={() => view.selectedContact !== null && void openDirectChat(app, view.selectedContact)}
          onStartCall={(_userId, kind, peer) =>
            app.seams.startCall(
              { id: peer.id, nickname: peer.nickname, avatar_url: peer.avatar_url ?? null },
              kind === "video",
            )
          }
          onBlocked={() => contactBlocked(app)}
          reportModal={ReportModal}
          mediaBrowser={MediaBrowser}
        />
      )}
      {pane === "empty" && (
        <div className="empty-chat">
          <h2>Halvoren Desktop</h2>
          <p>{t(emptyHintKey(view.tab))}</p>
        </div>
      )}
      {view.newConversation.open && (
        <CreateChannelModal
          currentUser={user}
          currentTenantId={workspace.currentId}
          initialMode={newConversationMode(view.newConversation.mode)}
          onClose={() => closeNewConversation(app)}
          onCreated={(channel) => channelCreated(app, channel)}
          onMeetingCreated={(id) => meetingCreated(app, id)}
          onCreateWorkspace={() => {
            closeNewConversation(app);
            openWorkspaceSettings(app);
          }}
        />
      )}
      <MeetingScreenHost app={app} user={user} />
      <CallScreenHost app={app} user={user} />
      <SessionSaveNotice />
      <UpdatePrompts />
    </div>
  );
}

function ChatPane({ app, user, channel }: { app: AppContext; user: User; channel: Channel }) {
  const view = useStore(app.stores.view);
  const workspace = useStore(app.stores.workspace);
  return (
    <ChatArea
      channel={channel}
      currentUser={user}
      currentTenantId={workspace.currentId}
      isNarrow={view.narrow}
      onBack={() => backToList(app)}
      onStartCall={(_userId, kind, peer) => app.seams.startCall(peer, kind === "video")}
      onJoinMeeting={(meetingId) => joinMeeting(app, meetingId)}
      onCreateWorkspace={() => openWorkspaceSettings(app)}
      jumpToMessageId={view.jumpTarget}
      onJumpConsumed={() => consumeJumpTarget(app)}
      onLeaveChannel={(id) => void leaveChannel(app, id)}
    />
  );
}

/** The direct conversation of the list whose members include that person, if any. */
function directChannelWith(channels: readonly Channel[], userId: string): string | undefined {
  return channels.find(
    (channel) => channel.type === "direct" && channel.members.some((member) => member.user_id === userId),
  )?.id;
}

function newConversationMode(mode: string | null): NewConversationMode | undefined {
  return mode === "dm" || mode === "group" || mode === "meeting" ? mode : undefined;
}
