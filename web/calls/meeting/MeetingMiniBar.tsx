// The slim bar at the top of the window while the meeting is minimised.
import { useTranslation } from "react-i18next";

export interface MeetingMiniBarProps {
  title: string;
  elapsed: string;
  headCount: number;
  onRestore: () => void;
}

export function MeetingMiniBar({ title, elapsed, headCount, onRestore }: MeetingMiniBarProps) {
  const { t } = useTranslation();
  return (
    <div className="meeting-mini-bar" onClick={onRestore}>
      <span className="meeting-live-dot" aria-hidden="true" />
      <span className="meeting-mini-title">{title}</span>
      <span className="meeting-mini-meta">
        {elapsed} · {t("meeting.participantCount", { count: headCount })}
      </span>
      <button
        type="button"
        className="meeting-mini-return"
        onClick={(event) => {
          // The bar's own click would restore a second time.
          event.stopPropagation();
          onRestore();
        }}
      >
        {t("meeting.returnToMeeting")}
      </button>
    </div>
  );
}
