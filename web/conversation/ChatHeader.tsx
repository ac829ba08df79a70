// The bar above the open conversation: its name and picture (opening the
// peer's profile or the info panel), calls for one-to-one chats, the board,
// the search bar and the "more" menu; below it the non-contact banner; and
// the dialogs these open. One instance per conversation: a switch starts
// with no override, no open screen and no open menu.
import { Kanban, MagnifyingGlass, Phone, VideoCamera } from "@phosphor-icons/react";
import { useCallback, useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";

import {
  CHANNELS_CHANGED_EVENT,
  CONTACTS_CHANGED_EVENT,
  dispatchPageEvent,
  USER_SETTINGS_CHANGED_EVENT,
  useApp,
} from "../app";
import { ChatBackgroundDialog } from "../appearance/ChatBackgroundDialog";
import { personOfMember } from "../navigation";
import type { Channel, User } from "../server/records";
import { StorageClient } from "../server/storage";
import { channelAvatarUrl, channelDisplayName, channelInitial } from "../widgets/channelDisplayName";
import { useStoreValue } from "../widgets/createStore";
import { OfficialBadge } from "../widgets/OfficialBadge";
import type { CallKind, CallPeer } from "./ChatArea";
import { ChannelInfoPanel } from "./ChannelInfoPanel";
import {
  notificationsOn,
  toggleChannelNotifications,
  toggleTypingIndicator,
  typingIndicatorOn,
} from "./channelNotifications";
import type { ChatViewStore, ShownProfile } from "./chatViewStore";
import { headerMenuEntries, type HeaderMenuAction } from "./headerMenu";
import { laterPart } from "./laterParts";
import { leaveLabel, type Rpc } from "./leaveDecision";
import { blockUser } from "./messageActions";
import { directPeerId } from "./nonContact";
import { NonContactBanner } from "./NonContactBanner";
import { useChannelLeave } from "./useChannelLeave";
import { useConfirmRequest } from "./useConfirmRequest";
import "./ChatHeader.css";

export interface ChatHeaderProps {
  channel: Channel;
  currentUser: User;
  currentTenantId: string;
  view: ChatViewStore;
  isNarrow: boolean;
  bot: boolean;
  onBack: () => void;
  onLeaveChannel: (channelId: string) => void;
  onStartCall?: (userId: string, kind: CallKind, peer: CallPeer) => void;
  onOpenScheduledList?: () => void;
}

/** A direct chat with an official or system account, or a bot conversation. */
export function isOfficialPeer(channel: Channel, myId: string, bot: boolean): boolean {
  if (bot) return true;
  if (channel.type !== "direct") return false;
  const user = channel.members.find((member) => member.user_id !== myId)?.user;
  return user !== null && user !== undefined && (user.official || user.provider === "system");
}

const reloadChannels = () => dispatchPageEvent(CHANNELS_CHANGED_EVENT);
const noScheduledList = () => {};

// The screens of other areas this header opens; an entry whose screen is absent is not offered.
const BoardScreen = laterPart("BoardScreen");
const UserProfile = laterPart("UserProfile");
const ReportModal = laterPart("ReportModal");
const InviteMembersModal = laterPart("InviteMembersModal");
const MediaBrowser = laterPart("MediaBrowser");

/**
 * The profile of a person met in this conversation, drawn as the channel's
 * member when they are one; the peer of a one-to-one chat gets its media and calls.
 */
export function memberProfile(channel: Pick<Channel, "type" | "members">, myId: string, user: User): ShownProfile {
  const member = channel.members.find((each) => each.user_id === user.id);
  return {
    person: member === undefined ? user : personOfMember(member, user),
    directPeer: channel.type === "direct" && user.id === directPeerId(channel, myId),
  };
}

const AVATAR_THUMBNAIL_PX = 80;

/** The conversation's picture, else the first character of its name. */
function HeaderAvatar({ channel, myId }: { channel: Channel; myId: string }) {
  const path = channelAvatarUrl(channel, myId);
  return (
    <div className="chat-header-avatar">
      {path === null ? (
        channelInitial(channel, myId)
      ) : (
        <img src={StorageClient.client().getThumbnailUrl(path, AVATAR_THUMBNAIL_PX)} alt="" draggable={false} />
      )}
    </div>
  );
}

/** Closes the menu on a mouse press outside it. */
function usePressOutside(open: boolean, close: () => void) {
  const ref = useRef<HTMLDivElement | null>(null);
  useEffect(() => {
    if (!open) return;
    const onPress = (event: MouseEvent) => {
      if (ref.current !== null && event.target instanceof Node && !ref.current.contains(event.target)) close();
    };
    document.addEventListener("mousedown", onPress);
    return () => document.removeEventListener("mousedown", onPress);
  }, [open, close]);
  return ref;
}

export function ChatHeader(props: ChatHeaderProps) {
  const { channel, currentUser, view, bot } = props;
  const { t } = useTranslation();
  const app = useApp();
  const realtime = app.services.realtime;
  const rpc = useCallback<Rpc>((method, params) => realtime.rpc(method, params), [realtime]);
  const myId = currentUser.id;
  const type = channel.type;
  const shared = type === "group" || type === "public";
  const peerId = directPeerId(channel, myId);
  const peer = channel.members.find((member) => member.user_id === peerId);
  const official = isOfficialPeer(channel, myId, bot);
  const infoPanelOpen = useStoreValue(view, (state) => state.infoPanelOpen);

  const [override, setOverride] = useState<boolean | null>(null);
  const [menuOpen, setMenuOpen] = useState(false);
  const [backgroundOpen, setBackgroundOpen] = useState(false);
  const [boardOpen, setBoardOpen] = useState(false);
  const profile = useStoreValue(view, (state) => state.profile);
  const setProfile = useCallback((shown: ShownProfile | null) => view.update({ profile: shown }), [view]);
  const [reportUserId, setReportUserId] = useState<string | null>(null);
  const closeMenu = useCallback(() => setMenuOpen(false), []);
  const menuRef = usePressOutside(menuOpen, closeMenu);

  const [inviteOpen, setInviteOpen] = useState(false);

  const confirmLayer = useConfirmRequest();
  const setInfoPanel = useCallback((open: boolean) => view.update({ infoPanelOpen: open }), [view]);
  const leave = useChannelLeave({
    channel,
    myId,
    rpc,
    onLeaveChannel: props.onLeaveChannel,
    confirm: confirmLayer.ask,
    closeInfoPanel: () => setInfoPanel(false),
    reloadChannels,
  });

  const notifyOn = notificationsOn(channel, myId, override);
  const setNotifications = (on: boolean) => void toggleChannelNotifications(rpc, channel.id, on, setOverride);

  const confirmBlock = useCallback(
    (userId: string) =>
      confirmLayer.ask({
        message: t("profile.blockConfirmMessage"),
        confirmLabel: t("profile.block"),
        danger: true,
        onConfirm: () => void blockUser(userId, rpc),
      }),
    [confirmLayer, rpc, t],
  );

  const openIdentity = () => {
    if (type === "direct") {
      if (peer?.user != null) setProfile(memberProfile(channel, myId, peer.user));
    } else if (shared) {
      setInfoPanel(!infoPanelOpen);
    }
  };
  const identityClickable = (type === "direct" && UserProfile !== null && peer?.user != null) || shared;

  const run = (action: HeaderMenuAction) => {
    setMenuOpen(false);
    switch (action) {
      case "scheduled":
        (props.onOpenScheduledList ?? noScheduledList)();
        return;
      case "notifications":
        setNotifications(!notifyOn);
        return;
      case "typing":
        void toggleTypingIndicator(rpc, channel, reloadChannels);
        return;
      case "background":
        setBackgroundOpen(true);
        return;
      case "report":
        if (peerId !== null) setReportUserId(peerId);
        return;
      case "block":
        if (peerId !== null) confirmBlock(peerId);
        return;
      case "leave":
        leave.leaveOrDelete();
        return;
    }
  };

  const menuLabel = (action: HeaderMenuAction): string => {
    switch (action) {
      case "scheduled":
        return "🕐 " + t("chatArea.scheduledMessages");
      case "notifications":
        return notifyOn ? "🔔 " + t("chatArea.notificationsOn") : "🔕 " + t("chatArea.notificationsOff");
      case "typing":
        return typingIndicatorOn(channel)
          ? "👁 " + t("chatArea.typingIndicatorOn")
          : "🚫 " + t("chatArea.typingIndicatorOff");
      case "background":
        return "🎨 " + t("sidebar.chatBackgroundTheme");
      case "report":
        return "⚠️ " + t("profile.report");
      case "block":
        return "✋ " + t("profile.block");
      case "leave":
        return "🚪 " + leaveLabel(channel);
    }
  };

  const entries = headerMenuEntries({ channel, bot, peerId, canReport: ReportModal !== null });

  const startCall = (kind: CallKind) => {
    if (peerId === null || props.onStartCall === undefined) return;
    props.onStartCall(peerId, kind, {
      id: peerId,
      nickname: peer?.nickname || peer?.user?.nickname || "",
      avatar_url: peer?.avatar_url ?? peer?.user?.avatar_url ?? null,
    });
  };
  // Only the direct peer is called from a profile: this conversation is the one-to-one channel with them.
  const callFromProfile =
    props.onStartCall === undefined
      ? undefined
      : (userId: string, kind: CallKind, person: User) =>
          props.onStartCall?.(userId, kind, {
            id: person.id,
            nickname: person.nickname,
            avatar_url: person.avatar_url,
          });
  const openMemberProfile = (user: User) => setProfile(memberProfile(channel, myId, user));
  const callable = type === "direct" && !official && peerId !== null && props.onStartCall !== undefined;
  const memberCount = Math.max(channel.members.length, channel.member_count);

  return (
    <>
      <div className="chat-header">
        {props.isNarrow && (
          <button type="button" className="back-button" aria-label={t("common.back")} onClick={props.onBack}>
            ←
          </button>
        )}
        <div
          className={identityClickable ? "chat-header-identity clickable" : "chat-header-identity"}
          role={identityClickable ? "button" : undefined}
          onClick={identityClickable ? openIdentity : undefined}
        >
          <HeaderAvatar channel={channel} myId={myId} />
          <div className="chat-header-info">
            <div className="chat-header-title">
              <span className="chat-header-name">{channelDisplayName(channel, myId)}</span>
              {official && <OfficialBadge size={16} />}
            </div>
            {shared && <span className="chat-header-status">{t("chatArea.memberCount", { count: memberCount })}</span>}
          </div>
        </div>
        <div className="chat-header-spacer" />
        {callable && (
          <>
            <button
              type="button"
              className="chat-header-button"
              title={t("common.voiceCall")}
              onClick={() => startCall("audio")}
            >
              <Phone size={20} />
            </button>
            <button
              type="button"
              className="chat-header-button"
              title={t("common.videoCall")}
              onClick={() => startCall("video")}
            >
              <VideoCamera size={20} />
            </button>
          </>
        )}
        {!bot && BoardScreen !== null && (
          <button
            type="button"
            className="chat-header-button"
            title={t("common.board")}
            onClick={() => setBoardOpen(true)}
          >
            <Kanban size={20} />
          </button>
        )}
        <button
          type="button"
          className="chat-header-button chat-header-search"
          title={t("common.search")}
          onClick={() => view.set((state) => ({ ...state, searchOpen: !state.searchOpen }))}
        >
          <MagnifyingGlass size={20} />
        </button>
        <div className="header-menu" ref={menuRef}>
          <button
            type="button"
            className="chat-header-button chat-header-more"
            title={t("chatArea.more")}
            onClick={() => setMenuOpen((open) => !open)}
          >
            ⋮
          </button>
          {menuOpen && (
            <div className="header-menu-dropdown" role="menu">
              {entries.map((entry, index) =>
                entry.kind === "divider" ? (
                  <div key={`divider-${index}`} className="header-menu-divider" />
                ) : (
                  <button
                    key={entry.action}
                    type="button"
                    role="menuitem"
                    className={entry.danger ? "header-menu-item danger" : "header-menu-item"}
                    data-action={entry.action}
                    onClick={() => run(entry.action)}
                  >
                    {menuLabel(entry.action)}
                  </button>
                ),
              )}
            </div>
          )}
        </div>
      </div>
      {type === "direct" && !bot && peerId !== null && (
        <NonContactBanner
          channel={channel}
          peerId={peerId}
          tenantId={props.currentTenantId}
          rpc={rpc}
          onBlock={confirmBlock}
          onReport={ReportModal === null ? undefined : setReportUserId}
        />
      )}
      {infoPanelOpen && shared && (
        <ChannelInfoPanel
          channel={channel}
          currentUser={currentUser}
          rpc={rpc}
          notificationsOn={notifyOn}
          onSetNotifications={setNotifications}
          onClose={() => setInfoPanel(false)}
          onLeave={leave.leaveOrDelete}
          onTransfer={() => leave.openTransfer(false)}
          onOpenBoard={
            BoardScreen === null
              ? undefined
              : () => {
                  setBoardOpen(true);
                  setInfoPanel(false);
                }
          }
          onOpenProfile={UserProfile === null ? undefined : openMemberProfile}
          onAddMember={InviteMembersModal === null ? undefined : () => setInviteOpen(true)}
          confirm={confirmLayer.ask}
          reloadChannels={reloadChannels}
        />
      )}
      {boardOpen && BoardScreen !== null && <BoardScreen channel={channel} onClose={() => setBoardOpen(false)} />}
      {inviteOpen && InviteMembersModal !== null && (
        <InviteMembersModal channel={channel} onClose={() => setInviteOpen(false)} />
      )}
      {profile !== null && UserProfile !== null && (
        <UserProfile
          user={profile.person}
          onClose={() => setProfile(null)}
          channelId={profile.directPeer ? channel.id : undefined}
          isBot={profile.directPeer && bot}
          onStartCall={profile.directPeer ? callFromProfile : undefined}
          onBlocked={() => {
            setProfile(null);
            dispatchPageEvent(CONTACTS_CHANGED_EVENT);
            // A blocked peer's conversation is left; a member's profile only closes.
            if (profile.directPeer) props.onBack();
          }}
          reportModal={ReportModal}
          mediaBrowser={MediaBrowser}
        />
      )}
      {reportUserId !== null && ReportModal !== null && (
        <ReportModal targetType="user" targetId={reportUserId} onClose={() => setReportUserId(null)} />
      )}
      {backgroundOpen && (
        <ChatBackgroundDialog
          currentUser={currentUser}
          onClose={() => setBackgroundOpen(false)}
          onSaved={() => dispatchPageEvent(USER_SETTINGS_CHANGED_EVENT)}
        />
      )}
      {leave.layer}
      {confirmLayer.layer}
    </>
  );
}
