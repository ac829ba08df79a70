// The card shown instead of the meeting while joining, while waiting for
// the host, and after the meeting ended, was refused or failed.
import type { TFunction } from "i18next";
import { useTranslation } from "react-i18next";

import type { MeetingState } from "./meetingState";

const ENDED_TEXTS: Readonly<Record<string, string>> = {
  host_left: "meeting.endedByHost",
  host_disconnected: "meeting.endedHostLost",
  time_limit: "meeting.endedTimeLimit",
};

const ERROR_TEXTS: Readonly<Record<string, string>> = {
  meeting_not_found: "meeting.notFound",
  meeting_full: "meeting.full",
  meeting_other_device: "meeting.otherDevice",
  meeting_unavailable: "meeting.unavailable",
};

/** The notice's text for a finished meeting: by the server's reason, else the failure's own message. */
export function finishedText(state: MeetingState, t: TFunction): string {
  if (state.phase === "denied") return t("meeting.deniedMessage");
  if (state.phase === "error") {
    const key = state.errorReason === null ? undefined : ERROR_TEXTS[state.errorReason];
    if (key !== undefined) return t(key);
    return state.error !== null && state.error !== "" ? state.error : t("meeting.errorMessage");
  }
  const key = state.endReason === null ? undefined : ENDED_TEXTS[state.endReason];
  return t(key ?? "meeting.endedMessage");
}

export interface MeetingNoticeProps {
  state: MeetingState;
  title: string;
  /** Closes the screen after the manager's own step (dismiss or leave). */
  onDismiss: () => void;
  onCancel: () => void;
}

export function MeetingNotice({ state, title, onDismiss, onCancel }: MeetingNoticeProps) {
  const { t } = useTranslation();
  if (state.phase === "joining" || state.phase === "waiting") {
    const waiting = state.phase === "waiting";
    return (
      <div className="meeting-notice">
        <div className="meeting-spinner" aria-hidden="true" />
        <h2 className="meeting-notice-title">{t(waiting ? "meeting.waitingTitle" : "meeting.joining")}</h2>
        {waiting && <p className="meeting-notice-text">{t("meeting.waitingText")}</p>}
        <button type="button" className="meeting-notice-button secondary" onClick={onCancel}>
          {t("meeting.cancelRequest")}
        </button>
      </div>
    );
  }
  return (
    <div className="meeting-notice">
      <h2 className="meeting-notice-title">{state.phase === "error" ? t("meeting.errorTitle") : title}</h2>
      <p className="meeting-notice-text">{finishedText(state, t)}</p>
      <button type="button" className="meeting-notice-button" onClick={onDismiss}>
        {t("common.close")}
      </button>
    </div>
  );
}
