// A meeting invitation in the conversation, with its live state and join button.
import clsx from "clsx";
import { useTranslation } from "react-i18next";

import "./systemBubbles.css";

import type { Message } from "../server/records";
import { parseMeetingInfo } from "./systemMessages";

export interface MeetingBubbleProps {
  msg: Message;
  isMine: boolean;
  onJoin: (meetingId: string) => void;
}

/** A six-character code reads in two halves ("abc-def"); any other as stored. */
export function displayMeetingCode(code: string): string {
  return code.length === 6 ? `${code.slice(0, 3)}-${code.slice(3)}` : code;
}

export function MeetingBubble({ msg, isMine, onJoin }: MeetingBubbleProps) {
  const { t } = useTranslation();
  const meeting = parseMeetingInfo(msg);
  if (meeting === null) return null;
  const live = meeting.status === "live";
  return (
    <div className={clsx("call-bubble meeting-bubble", isMine ? "mine" : "other")}>
      <div className="meeting-bubble-head">
        <div className="call-bubble-icon">
          <span className="call-icon-emoji">🎥</span>
        </div>
        <div className="call-bubble-text">
          <div className="meeting-bubble-label">{t("meeting.inviteBubbleTitle")}</div>
          <div className="meeting-bubble-title">{meeting.title === "" ? t("meeting.untitled") : meeting.title}</div>
        </div>
      </div>
      <div className="meeting-bubble-row">
        <span className="meeting-bubble-status">
          {live ? (
            <>
              <span className="meeting-live-dot" />
              {t("meeting.live")}
            </>
          ) : (
            t("meeting.endedWithDuration", { minutes: Math.floor(meeting.duration / 60) })
          )}
        </span>
        <span className="meeting-bubble-code">{displayMeetingCode(meeting.code)}</span>
      </div>
      {live ? (
        !isMine && (
          <button type="button" className="meeting-bubble-btn" onClick={() => onJoin(meeting.meetingId)}>
            {t("meeting.join")}
          </button>
        )
      ) : (
        <div className="meeting-bubble-btn ended">{t("meeting.endedMeeting")}</div>
      )}
    </div>
  );
}
