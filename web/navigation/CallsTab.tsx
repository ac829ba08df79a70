// The calls tab's body: a row to join a meeting by its code, the meetings in
// progress the user may join, and the recent calls and finished meetings
// of the current space in one list, newest first.
import { LinkSimple, VideoCamera } from "@phosphor-icons/react";
import clsx from "clsx";
import { useState } from "react";
import { useTranslation } from "react-i18next";

import type { CallLog, MeetingSummary } from "../server/featureRecords";
import type { User } from "../server/records";
import { StorageClient } from "../server/storage";
import { PromptModal } from "../widgets/PromptModal";
import { formatListTime } from "../widgets/timeFormat";
import "../styles/identity.css";
import "./CallsTab.css";
import {
  callDescription,
  callPeer,
  formatMeetingCode,
  isMissedCall,
  isOutgoingCall,
  mergeCallHistory,
} from "./callHistory";
import type { CallHistoryView } from "./useCallHistory";

const AVATAR_THUMBNAIL_PX = 80;
const ICON_PX = 22;

/** A meeting to join: one in progress by its id, or one by the code the user typed. */
export type MeetingJoinRequest = { meetingId: string } | { code: string };

export interface CallsTabProps {
  history: CallHistoryView;
  myId: string;
  onJoinMeeting?: (request: MeetingJoinRequest) => void;
  onSelectContact?: (user: User) => void;
}

export function CallsTab({ history, myId, onJoinMeeting, onSelectContact }: CallsTabProps) {
  const { t } = useTranslation();
  const [promptOpen, setPromptOpen] = useState(false);
  const { callLogs, callLogsLoading, live, recent } = history;
  const hasHistory = callLogs.length > 0 || recent.length > 0;

  const joinWithCode = (code: string) => {
    setPromptOpen(false);
    if (code.trim() !== "") onJoinMeeting?.({ code });
  };

  return (
    <div className="channel-list calls-tab">
      <button type="button" className="channel-item contact-item meeting-code-row" onClick={() => setPromptOpen(true)}>
        <span className="meeting-icon-avatar accent">
          <LinkSimple size={ICON_PX} />
        </span>
        <span className="channel-name">{t("meeting.joinByCode")}</span>
      </button>
      {live.length > 0 && (
        <>
          <div className="sidebar-section-label">{t("meeting.liveSection")}</div>
          {live.map((meeting) => (
            <LiveMeetingRow
              key={meeting.id}
              meeting={meeting}
              onJoin={() => onJoinMeeting?.({ meetingId: meeting.id })}
            />
          ))}
        </>
      )}
      {hasHistory && <div className="sidebar-section-label">{t("meeting.recentSection")}</div>}
      {callLogsLoading && !hasHistory && <div className="loading-text">{t("sidebar.loading")}</div>}
      {!callLogsLoading && !hasHistory && live.length === 0 && (
        <div className="tab-placeholder">
          <div className="tab-placeholder-title">{t("sidebar.callHistory")}</div>
          <div className="tab-placeholder-line">{t("sidebar.callLogEmpty")}</div>
        </div>
      )}
      {mergeCallHistory(callLogs, recent).map((item) =>
        item.kind === "call" ? (
          <CallRow key={`call-${item.log.id}`} log={item.log} myId={myId} onSelectContact={onSelectContact} />
        ) : (
          <RecentMeetingRow key={`meeting-${item.meeting.id}`} meeting={item.meeting} />
        ),
      )}
      {promptOpen && (
        <PromptModal
          title={t("meeting.joinByCode")}
          placeholder={t("meeting.codePlaceholder")}
          confirmLabel={t("meeting.join")}
          format={formatMeetingCode}
          centered
          onSubmit={joinWithCode}
          onClose={() => setPromptOpen(false)}
        />
      )}
    </div>
  );
}

function LiveMeetingRow({ meeting, onJoin }: { meeting: MeetingSummary; onJoin: () => void }) {
  const { t } = useTranslation();
  const invited = meeting.source === "invited";
  const hostKnown = meeting.host_name !== "";
  // Without a host's name, "'s meeting" would read as a fault: the plain name stands in.
  const name =
    meeting.title !== ""
      ? meeting.title
      : invited && hostKnown
        ? t("meeting.hostsMeeting", { name: meeting.host_name })
        : t("meeting.untitled");
  return (
    <div className="channel-item contact-item live-meeting-row" role="button" tabIndex={0} onClick={onJoin}>
      <span className={clsx("meeting-icon-avatar", !invited && "live")}>
        <VideoCamera size={ICON_PX} />
      </span>
      <span className="channel-info">
        <span className="channel-name">{name}</span>
        <span className="channel-preview">
          {invited && meeting.participant_count === 0 ? (
            t("meeting.invitedBy", { name: hostKnown ? meeting.host_name : t("sidebar.unknown") })
          ) : (
            <>
              <span className="meeting-live-dot" />
              {t("meeting.liveCount", { count: meeting.participant_count })}
            </>
          )}
        </span>
      </span>
      <button
        type="button"
        className="meeting-join-btn"
        onClick={(event) => {
          // The row would join a second time.
          event.stopPropagation();
          onJoin();
        }}
      >
        {t("meeting.join")}
      </button>
    </div>
  );
}

function RecentMeetingRow({ meeting }: { meeting: MeetingSummary }) {
  const { t } = useTranslation();
  const name = meeting.title !== "" ? meeting.title : meeting.other_names !== "" ? meeting.other_names : null;
  return (
    <div className="channel-item contact-item recent-meeting-row">
      <span className="meeting-icon-avatar">
        <VideoCamera size={ICON_PX} />
      </span>
      <span className="channel-info">
        <span className="channel-top">
          <span className="channel-name">{name ?? t("meeting.untitled")}</span>
          <span className="channel-time">
            {formatListTime(meeting.ended_at !== "" ? meeting.ended_at : meeting.created_at)}
          </span>
        </span>
        <span className="channel-preview">
          {t("meeting.recentLine", {
            minutes: Math.floor(meeting.duration_seconds / 60),
            count: meeting.participant_count,
          })}
        </span>
      </span>
    </div>
  );
}

function PeerAvatar({ peer }: { peer: User | null }) {
  const path = peer?.avatar_url ?? "";
  if (path !== "") {
    return (
      <div className="channel-avatar">
        <img
          className="avatar-img"
          src={StorageClient.client().getThumbnailUrl(path, AVATAR_THUMBNAIL_PX)}
          alt=""
          draggable={false}
        />
      </div>
    );
  }
  const initial = [...(peer?.nickname ?? "")][0] ?? "?";
  return <div className="channel-avatar">{initial}</div>;
}

interface CallRowProps {
  log: CallLog;
  myId: string;
  onSelectContact?: (user: User) => void;
}

function CallRow({ log, myId, onSelectContact }: CallRowProps) {
  const { t } = useTranslation();
  const peer = callPeer(log, myId);
  const nickname = peer?.nickname ?? "";
  return (
    <button
      type="button"
      className="channel-item contact-item call-log-row"
      data-call-id={log.id}
      onClick={() => {
        if (peer !== null) onSelectContact?.(peer);
      }}
    >
      <span className="avatar-wrapper">
        <PeerAvatar peer={peer} />
      </span>
      <span className="channel-info">
        <span className="channel-top">
          <span className={clsx("channel-name", isMissedCall(log, myId) && "call-log-missed")}>
            {nickname !== "" ? nickname : t("sidebar.unknown")}
          </span>
          <span className="channel-time">{formatListTime(log.ended_at)}</span>
        </span>
        <span className="channel-preview">
          <span className="call-log-icons">
            {isOutgoingCall(log, myId) ? "↗" : "↙"} {log.call_type === "video" ? "📹" : "📞"}
          </span>{" "}
          {callDescription(log, myId)}
        </span>
      </span>
    </button>
  );
}
