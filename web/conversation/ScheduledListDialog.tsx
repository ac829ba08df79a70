// The user's scheduled messages in the open channel: each with its time,
// an edit button that hands it to the schedule dialog and a delete button
// that cancels it after a confirmation.
import { useState } from "react";
import { useTranslation } from "react-i18next";

import { dateLocale } from "../appearance/language";
import type { ScheduledMessage } from "../server/records";
import { closeOnBackdropPress } from "../widgets/backdrop";
import { ConfirmModal } from "../widgets/ConfirmModal";
import { useEscapeClose } from "../widgets/escapeStack";
import "../styles/dialogs.css";
import { formatScheduledEntry } from "./schedulePresets";
import "./schedule.css";

export interface ScheduledListDialogProps {
  entries: readonly ScheduledMessage[];
  onEdit: (entry: ScheduledMessage) => void;
  /** Called once the user has confirmed the cancel. */
  onCancelEntry: (entry: ScheduledMessage) => void;
  onClose: () => void;
}

/** What a row shows of an entry: its text, or its kind when it has none. */
export function scheduledSummary(entry: ScheduledMessage): string {
  return entry.content !== "" ? entry.content : `[${entry.type}]`;
}

export function ScheduledListDialog({ entries, onEdit, onCancelEntry, onClose }: ScheduledListDialogProps) {
  const { t } = useTranslation();
  const [confirming, setConfirming] = useState<ScheduledMessage | null>(null);
  useEscapeClose(onClose);
  const locale = dateLocale();

  return (
    <>
      <div className="modal-overlay" onMouseDown={closeOnBackdropPress(onClose)}>
        <div className="modal-content scheduled-list-modal" role="dialog" aria-modal="true">
          <div className="modal-header">
            <h3>{t("chatArea.scheduledMessagesTitle")}</h3>
            <button type="button" className="modal-close" title={t("common.close")} onClick={onClose}>
              ×
            </button>
          </div>
          <div className="modal-body scheduled-list-body">
            {entries.length === 0 ? (
              <div className="modal-empty">{t("chatArea.noScheduledMessages")}</div>
            ) : (
              <ul className="scheduled-list">
                {entries.map((entry) => (
                  <li key={entry.id} className="scheduled-item" data-id={entry.id}>
                    <div className="scheduled-item-main">
                      <div className="scheduled-item-content">{scheduledSummary(entry)}</div>
                      <div className="scheduled-item-time">{formatScheduledEntry(entry.scheduled_at, locale)}</div>
                    </div>
                    <button type="button" className="scheduled-item-btn edit" onClick={() => onEdit(entry)}>
                      {t("common.edit")}
                    </button>
                    <button type="button" className="scheduled-item-btn delete" onClick={() => setConfirming(entry)}>
                      {t("common.delete")}
                    </button>
                  </li>
                ))}
              </ul>
            )}
          </div>
        </div>
      </div>
      {confirming !== null && (
        <ConfirmModal
          message={t("chatArea.cancelScheduleConfirm")}
          confirmLabel={t("chatArea.cancelSchedule")}
          danger
          onConfirm={() => onCancelEntry(confirming)}
          onClose={() => setConfirming(null)}
        />
      )}
    </>
  );
}
