// Another person's profile: embedded as the detail pane, or as a side panel
// over the conversation. Chat and call buttons, the media of the
// conversation with them, and a menu to report or block them.
import { ChatCircle, Phone, VideoCamera } from "@phosphor-icons/react";
import { useEffect, useRef, useState, type ComponentType, type ReactNode } from "react";
import { useTranslation } from "react-i18next";

import { useApp } from "../app";
import type { User } from "../server/records";
import { firstGrapheme } from "../widgets/channelDisplayName";
import { ConfirmModal } from "../widgets/ConfirmModal";
import { useEscapeClose } from "../widgets/escapeStack";
import { OfficialBadge } from "../widgets/OfficialBadge";
import { SidePanel } from "../widgets/SidePanel";
import { blockPerson } from "./profileBlock";
import { isOfficialPerson, usernameLine } from "./profilePerson";
import "./UserProfile.css";

export type CallKind = "audio" | "video";

/** The report dialog of the safety area, for a person. */
export type ProfileReportModal = ComponentType<{
  targetType: "message" | "user";
  targetId: string;
  onClose: () => void;
}>;
/** The media browser of the media area, for one conversation. */
export type ProfileMediaBrowser = ComponentType<{ channelId: string }>;

export interface UserProfileProps {
  user: User;
  onClose: () => void;
  onStartCall?: (userId: string, kind: CallKind, user: User) => void;
  onBlocked?: () => void;
  onSendMessage?: () => void;
  embedded?: boolean;
  isNarrow?: boolean;
  channelId?: string;
  isBot?: boolean;
  /** Where reporting comes from; without it, reporting is not offered. */
  reportModal?: ProfileReportModal | null;
  /** What the media section holds; without it, the section stays empty. */
  mediaBrowser?: ProfileMediaBrowser | null;
}

const AVATAR_THUMBNAIL_PX = 200;
const OFFICIAL_BADGE_PX = 22;
const ACTION_ICON_PX = 22;

/** Whether the component is still on screen, for answers that arrive later. */
function useMounted(): () => boolean {
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  return () => mounted.current;
}

export function UserProfile(props: UserProfileProps) {
  const { user, onClose, embedded = false, isNarrow = false, isBot = false } = props;
  const { t } = useTranslation();
  const app = useApp();
  const official = isOfficialPerson(user, isBot);
  const stillShown = useMounted();
  const [menuOpen, setMenuOpen] = useState(false);
  const [reportOpen, setReportOpen] = useState(false);
  const [blockAsked, setBlockAsked] = useState(false);
  const [callAsked, setCallAsked] = useState<CallKind | null>(null);
  // The side panel closes with Escape; a confirmation above it is closed first by the stack.
  useEscapeClose(onClose, !embedded);

  const name = user.nickname !== "" ? user.nickname : t("common.unknown");
  const ReportModal = props.reportModal ?? null;

  const block = () => {
    const realtime = app.services.realtime;
    void blockPerson({
      rpc: (method, params) => realtime.rpc(method, params),
      userId: user.id,
      stillShown,
      onBlocked: props.onBlocked,
    });
  };

  const startCall = (kind: CallKind) => {
    setCallAsked(null);
    props.onStartCall?.(user.id, kind, user);
  };

  const menu = official ? null : (
    <MoreMenu
      open={menuOpen}
      onToggle={() => setMenuOpen((open) => !open)}
      onReport={
        ReportModal === null
          ? undefined
          : () => {
              setMenuOpen(false);
              setReportOpen(true);
            }
      }
      onBlock={() => {
        setMenuOpen(false);
        setBlockAsked(true);
      }}
    />
  );

  const body = (
    <ProfileBody
      user={user}
      name={name}
      official={official}
      onSendMessage={props.onSendMessage}
      onCall={props.onStartCall === undefined || official ? undefined : setCallAsked}
      channelId={props.channelId}
      mediaBrowser={props.mediaBrowser ?? null}
    />
  );

  return (
    <>
      {embedded ? (
        <div className="user-profile-pane">
          <div className="profile-detail-header">
            {isNarrow && (
              <button type="button" className="back-button" aria-label={t("common.back")} onClick={onClose}>
                ←
              </button>
            )}
            <div className="profile-detail-title">{t("profile.title")}</div>
            {menu}
          </div>
          <div className="user-profile-scroll">{body}</div>
        </div>
      ) : (
        <SidePanel title={t("profile.title")} onClose={onClose} headerExtra={menu}>
          <div className="user-profile-scroll">{body}</div>
        </SidePanel>
      )}
      {callAsked !== null && (
        <ConfirmModal
          message={t(callAsked === "video" ? "profile.callConfirmVideo" : "profile.callConfirmVoice", { name })}
          confirmLabel={t("profile.callConfirmAction")}
          onConfirm={() => startCall(callAsked)}
          onClose={() => setCallAsked(null)}
        />
      )}
      {blockAsked && (
        <ConfirmModal
          message={t("profile.blockConfirmMessage")}
          confirmLabel={t("profile.block")}
          danger
          onConfirm={block}
          onClose={() => setBlockAsked(false)}
        />
      )}
      {reportOpen && ReportModal !== null && (
        <ReportModal targetType="user" targetId={user.id} onClose={() => setReportOpen(false)} />
      )}
    </>
  );
}

interface MoreMenuProps {
  open: boolean;
  onToggle: () => void;
  onReport: (() => void) | undefined;
  onBlock: () => void;
}

function MoreMenu({ open, onToggle, onReport, onBlock }: MoreMenuProps) {
  const { t } = useTranslation();
  return (
    <div className="side-panel-menu">
      <button type="button" className="side-panel-menu-button" title={t("profile.more")} onClick={onToggle}>
        ⋮
      </button>
      {open && (
        <div className="side-panel-menu-list" role="menu">
          {onReport !== undefined && (
            <button type="button" role="menuitem" className="side-panel-menu-item" onClick={onReport}>
              {t("profile.report")}
            </button>
          )}
          <button type="button" role="menuitem" className="side-panel-menu-item danger" onClick={onBlock}>
            {t("profile.block")}
          </button>
        </div>
      )}
    </div>
  );
}

interface ProfileBodyProps {
  user: User;
  name: string;
  official: boolean;
  onSendMessage: (() => void) | undefined;
  onCall: ((kind: CallKind) => void) | undefined;
  channelId: string | undefined;
  mediaBrowser: ProfileMediaBrowser | null;
}

function ProfileBody({ user, name, official, onSendMessage, onCall, channelId, mediaBrowser }: ProfileBodyProps) {
  const { t } = useTranslation();
  const handle = usernameLine(user, official, t("profile.officialAccount"));
  return (
    <div className="user-profile-body">
      <ProfileAvatar user={user} />
      <div className="user-profile-name">
        <span>{name}</span>
        {official && <OfficialBadge size={OFFICIAL_BADGE_PX} />}
      </div>
      {handle !== null && <div className="user-profile-username">{handle}</div>}
      {user.status_message !== "" && <div className="user-profile-status">{user.status_message}</div>}
      {(onSendMessage !== undefined || onCall !== undefined) && (
        <div className="user-profile-actions">
          {onSendMessage !== undefined && (
            <ActionButton className="profile-chat" label={t("profile.sendMessage")} onClick={onSendMessage}>
              <ChatCircle size={ACTION_ICON_PX} />
            </ActionButton>
          )}
          {onCall !== undefined && (
            <>
              <ActionButton className="profile-call" label={t("profile.call")} onClick={() => onCall("audio")}>
                <Phone size={ACTION_ICON_PX} />
              </ActionButton>
              <ActionButton className="profile-video" label={t("profile.video")} onClick={() => onCall("video")}>
                <VideoCamera size={ACTION_ICON_PX} />
              </ActionButton>
            </>
          )}
        </div>
      )}
      {channelId !== undefined && <MediaSection channelId={channelId} mediaBrowser={mediaBrowser} />}
    </div>
  );
}

function ActionButton(props: { className: string; label: string; onClick: () => void; children: ReactNode }) {
  return (
    <button type="button" className={`user-profile-action ${props.className}`} onClick={props.onClick}>
      <span className="user-profile-action-icon">{props.children}</span>
      <span className="user-profile-action-label">{props.label}</span>
    </button>
  );
}

function ProfileAvatar({ user }: { user: User }) {
  const { services } = useApp();
  const path = user.avatar_url ?? "";
  return (
    <div className="user-profile-avatar">
      {path === "" ? (
        firstGrapheme(user.nickname) || "?"
      ) : (
        <img src={services.storage.getThumbnailUrl(path, AVATAR_THUMBNAIL_PX)} alt="" draggable={false} />
      )}
    </div>
  );
}

function MediaSection({
  channelId,
  mediaBrowser: MediaBrowser,
}: {
  channelId: string;
  mediaBrowser: ProfileMediaBrowser | null;
}) {
  const { t } = useTranslation();
  return (
    <div className="channel-info-panel-section user-profile-media">
      <div className="user-profile-media-title">{t("media.title")}</div>
      {MediaBrowser !== null && <MediaBrowser channelId={channelId} />}
    </div>
  );
}
