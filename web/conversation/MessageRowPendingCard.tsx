// The card of a file message on its way: a cancel ring while uploading, a
// spinner while the message is sent, retry and discard once it failed.
import type { MouseEvent } from "react";
import { useTranslation } from "react-i18next";

import { lineText } from "../widgets/textCut";
import { pendingCard, ringDash, type RowItem } from "./messageRows";
import "./MessageRow.css";

const RING_RADIUS = 15;

export interface PendingFileCardProps {
  item: RowItem;
  onRetry: () => void;
  onCancel: () => void;
}

function only(action: () => void) {
  return (event: MouseEvent) => {
    event.stopPropagation();
    action();
  };
}

export function PendingFileCard({ item, onRetry, onCancel }: PendingFileCardProps) {
  const { t } = useTranslation();
  const pending = item.pending;
  if (pending === undefined) return null;
  const card = pendingCard(pending);
  const dash = ringDash(pending.uploadProgress, RING_RADIUS);
  const status =
    card.status === "percent"
      ? `${card.percent}%`
      : card.status === "preparing"
        ? t("chatArea.preparing")
        : t("chatArea.sendFailed");

  return (
    <div className="pending-file-card">
      {card.lead === "ring" && (
        <button type="button" className="pending-file-ring" title={t("chatArea.cancelUpload")} onClick={only(onCancel)}>
          <svg width="36" height="36" viewBox="0 0 36 36" aria-hidden="true">
            <circle className="pending-file-ring-track" cx="18" cy="18" r={RING_RADIUS} />
            <circle
              className="pending-file-ring-fill"
              cx="18"
              cy="18"
              r={RING_RADIUS}
              strokeDasharray={dash.length}
              strokeDashoffset={dash.offset}
              transform="rotate(-90 18 18)"
            />
          </svg>
          <span className="pending-file-ring-mark">✕</span>
        </button>
      )}
      {card.lead === "retry" && (
        <button
          type="button"
          className="pending-file-retry"
          title={t("chatArea.failedClickToRetry")}
          onClick={only(onRetry)}
        >
          ↻
        </button>
      )}
      {card.lead === "spinner" && <span className="pending-file-spinner" aria-hidden="true" />}
      <div className="pending-file-info">
        <div className="pending-file-name">{item.content === "" ? t("common.file") : lineText(item.content)}</div>
        <div className="pending-file-status">{status}</div>
      </div>
      {card.discardable && (
        <button type="button" className="pending-file-cancel" title={t("chatArea.discard")} onClick={only(onCancel)}>
          ✕
        </button>
      )}
    </div>
  );
}
