// The dialog that schedules a text, or changes a scheduled one: the text,
// the quick choices, a date-and-time picker and a preview of the chosen
// time. It only shows and reports; the schedule hook keeps its state and
// talks to the server.
import clsx from "clsx";
import { enUS, ko } from "date-fns/locale";
import { useEffect, useRef, type KeyboardEvent } from "react";
import DatePicker, { registerLocale } from "react-datepicker";
import "react-datepicker/dist/react-datepicker.css";
import { useTranslation } from "react-i18next";

import { currentLanguage, dateLocale } from "../appearance/language";
import { closeOnBackdropPress } from "../widgets/backdrop";
import { useEscapeClose } from "../widgets/escapeStack";
import "../styles/dialogs.css";
import {
  formatScheduledFor,
  SCHEDULE_PRESETS,
  SCHEDULE_TIME_STEP_MINUTES,
  type SchedulePreset,
} from "./schedulePresets";
import "./schedule.css";

registerLocale("ko", ko);
registerLocale("en", enUS);

/** The text field takes the focus this long after the dialog opens, once it is laid out. */
const FOCUS_DELAY_MS = 50;

export interface ScheduleDialogProps {
  /** Changing an entry that is already scheduled, rather than a new one. */
  editing: boolean;
  text: string;
  date: Date | null;
  preset: SchedulePreset | null;
  /** A confirm is on its way to the server. */
  submitting: boolean;
  onTextChange: (text: string) => void;
  onPreset: (preset: SchedulePreset) => void;
  onDateChange: (date: Date | null) => void;
  onConfirm: () => void;
  onClose: () => void;
}

function startOfToday(): Date {
  const now = new Date();
  return new Date(now.getFullYear(), now.getMonth(), now.getDate());
}

export function ScheduleDialog(props: ScheduleDialogProps) {
  const { editing, text, date, preset, submitting, onTextChange, onPreset, onDateChange, onConfirm, onClose } = props;
  const { t } = useTranslation();
  const fieldRef = useRef<HTMLTextAreaElement>(null);
  const calendarOpen = useRef(false);
  useEscapeClose(onClose);

  useEffect(() => {
    const timer = setTimeout(() => {
      const field = fieldRef.current;
      if (field === null) return;
      field.focus();
      field.setSelectionRange(field.value.length, field.value.length);
    }, FOCUS_DELAY_MS);
    return () => clearTimeout(timer);
  }, []);

  // Escape with the calendar open closes only the calendar: whether it was
  // open is read on the way down, before the picker closes it, and the key
  // goes no further than the picker on the way up.
  const escapeForCalendar = useRef(false);
  const noteEscape = (event: KeyboardEvent<HTMLDivElement>) => {
    escapeForCalendar.current = event.key === "Escape" && calendarOpen.current;
  };
  const keepEscapeForCalendar = (event: KeyboardEvent<HTMLDivElement>) => {
    if (escapeForCalendar.current) event.stopPropagation();
    escapeForCalendar.current = false;
  };

  const canConfirm = date !== null && text.trim() !== "" && !submitting;
  return (
    <div className="modal-overlay" onMouseDown={closeOnBackdropPress(onClose)}>
      <div className="modal-content schedule-modal" role="dialog" aria-modal="true">
        <div className="modal-header">
          <h3>{t(editing ? "chatArea.editSchedule" : "chatArea.scheduleSend")}</h3>
          <button type="button" className="modal-close" title={t("common.close")} onClick={onClose}>
            ×
          </button>
        </div>
        <div className="modal-body schedule-body">
          <p className="schedule-desc">{t(editing ? "chatArea.editScheduleDesc" : "chatArea.scheduleSendDesc")}</p>
          <textarea
            ref={fieldRef}
            className="schedule-message-input"
            rows={2}
            value={text}
            placeholder={t("chatArea.messagePlaceholder")}
            onChange={(event) => onTextChange(event.target.value)}
          />
          <div className="schedule-quick">
            {SCHEDULE_PRESETS.map((choice) => (
              <button
                key={choice.preset}
                type="button"
                className={clsx("schedule-quick-btn", preset === choice.preset && "active")}
                aria-pressed={preset === choice.preset}
                onClick={() => onPreset(choice.preset)}
              >
                {t(choice.labelKey)}
              </button>
            ))}
          </div>
          <div className="schedule-picker" onKeyDownCapture={noteEscape} onKeyDown={keepEscapeForCalendar}>
            <DatePicker
              selected={date}
              onChange={(picked: Date | null) => onDateChange(picked)}
              onCalendarOpen={() => {
                calendarOpen.current = true;
              }}
              onCalendarClose={() => {
                calendarOpen.current = false;
              }}
              showTimeSelect
              timeIntervals={SCHEDULE_TIME_STEP_MINUTES}
              timeCaption={t("chatArea.time")}
              minDate={startOfToday()}
              locale={currentLanguage().startsWith("ko") ? "ko" : "en"}
              dateFormat="Pp"
              className="schedule-date-input"
              popperClassName="schedule-picker-popper"
              portalId="schedule-picker-portal"
            />
          </div>
          {date !== null && (
            <div className="schedule-preview">
              {"📅 "}
              {t("chatArea.scheduledFor", { date: formatScheduledFor(date, dateLocale()) })}
            </div>
          )}
        </div>
        <div className="modal-footer">
          <button type="button" className="modal-btn cancel" onClick={onClose}>
            {t("common.cancel")}
          </button>
          <button type="button" className="modal-btn primary" disabled={!canConfirm} onClick={onConfirm}>
            {t(editing ? "common.edit" : "chatArea.schedule")}
          </button>
        </div>
      </div>
    </div>
  );
}
