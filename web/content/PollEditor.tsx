// The dialog that writes a new poll or changes one: the question, two to ten
// options in an order the user can drag, single or multiple choice, and a
// deadline. Once someone has voted only the deadline stays editable.
import clsx from "clsx";
import { enUS, ko } from "date-fns/locale";
import { useEffect, useId, useRef, useState, type KeyboardEvent } from "react";
import DatePicker, { registerLocale } from "react-datepicker";
import "react-datepicker/dist/react-datepicker.css";
import { useTranslation } from "react-i18next";

import { currentLanguage } from "../appearance/language";
import { closeOnBackdropPress } from "../widgets/backdrop";
import { useDialogFocus } from "../widgets/dialogFocus";
import { useEscapeClose } from "../widgets/escapeStack";
import "../styles/dialogs.css";
import { moveRow } from "./moveRow";
import "./poll.css";
import {
  canSubmitPoll,
  defaultPollDeadline,
  filledPollOptions,
  POLL_DEADLINE_PRESETS,
  POLL_MAX_OPTIONS,
  POLL_MIN_OPTIONS,
  submittedPollDeadline,
  type PollDeadlineMode,
  type PollDeadlinePreset,
} from "./pollRules";
import { useRowFocus } from "./useRowFocus";
import { useRowReorder } from "./useRowReorder";

registerLocale("ko", ko);
registerLocale("en", enUS);

const TIME_STEP_MINUTES = 10;
const PRESETS = Object.keys(POLL_DEADLINE_PRESETS) as PollDeadlinePreset[];

export interface PollEditorProps {
  initialQuestion?: string;
  initialOptions?: readonly string[];
  initialMultiple?: boolean;
  /** ISO-8601, or "" for none. */
  initialClosesAt?: string;
  isEdit: boolean;
  votesExist: boolean;
  /** `closesAt` is ISO-8601, or "" for no deadline. */
  onSubmit: (question: string, options: string[], multiple: boolean, closesAt: string) => void;
  onClose: () => void;
}

interface OptionRow {
  key: number;
  text: string;
}

function initialRows(options: readonly string[] | undefined): OptionRow[] {
  const texts = options !== undefined && options.length >= POLL_MIN_OPTIONS ? options : ["", ""];
  return texts.map((text, key) => ({ key, text }));
}

function startOfToday(): Date {
  const now = new Date();
  return new Date(now.getFullYear(), now.getMonth(), now.getDate());
}

export function PollEditor(props: PollEditorProps) {
  const { isEdit, votesExist, onSubmit, onClose } = props;
  const { t } = useTranslation();
  const focusBox = useDialogFocus();
  const titleId = useId();
  useEscapeClose(onClose);

  const [question, setQuestion] = useState(props.initialQuestion ?? "");
  const [rows, setRows] = useState(() => initialRows(props.initialOptions));
  const nextKey = useRef(rows.length);
  const [multiple, setMultiple] = useState(props.initialMultiple ?? false);
  const [custom, setCustom] = useState<Date | null>(() => {
    const initial = props.initialClosesAt ?? "";
    return initial !== "" ? new Date(initial) : null;
  });
  const [mode, setMode] = useState<PollDeadlineMode>(() => ((props.initialClosesAt ?? "") !== "" ? "custom" : "none"));

  const questionRef = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (!isEdit) questionRef.current?.focus();
  }, [isEdit]);

  const move = (from: number, to: number) => setRows((current) => [...moveRow(current, from, to)]);
  const listRef = useRef<HTMLDivElement>(null);
  const reorder = useRowReorder({ listRef, rowSelector: ".poll-option-input-row", onMove: move });
  const { register, focusRow } = useRowFocus();

  const setText = (key: number, text: string) =>
    setRows((current) => current.map((row) => (row.key === key ? { ...row, text } : row)));
  const addRow = () => {
    const key = nextKey.current;
    nextKey.current += 1;
    setRows((current) => [...current, { key, text: "" }]);
    focusRow(key);
  };
  const removeRow = (key: number) => setRows((current) => current.filter((row) => row.key !== key));
  const onHandleKey = (event: KeyboardEvent, index: number) => {
    if (event.key !== "ArrowUp" && event.key !== "ArrowDown") return;
    event.preventDefault();
    move(index, event.key === "ArrowUp" ? index - 1 : index + 1);
  };

  const chooseMode = (next: PollDeadlineMode) => {
    setMode(next);
    if (next === "none") setCustom(null);
    if (next === "custom" && custom === null) setCustom(defaultPollDeadline());
  };

  const texts = rows.map((row) => row.text);
  // The present moment moves on while the dialog is open; the check reads it at each render.
  // eslint-disable-next-line react-hooks/purity
  const enabled = canSubmitPoll({ question, options: texts, mode, custom, votesExist }, Date.now());
  const submit = () => {
    // A custom deadline may have passed since the last render.
    if (!canSubmitPoll({ question, options: texts, mode, custom, votesExist }, Date.now())) return;
    onSubmit(question.trim(), filledPollOptions(texts), multiple, submittedPollDeadline(mode, custom, Date.now()));
  };
  const locked = votesExist;

  return (
    <div className="modal-overlay" onMouseDown={closeOnBackdropPress(onClose)}>
      <div
        ref={focusBox}
        className="modal-content poll-create-modal"
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        tabIndex={-1}
      >
        <div className="modal-header">
          <h3 id={titleId}>{t(isEdit ? "chatArea.editPoll" : "chatArea.createPoll")}</h3>
          <button type="button" className="modal-close" title={t("common.close")} onClick={onClose}>
            ✕
          </button>
        </div>
        <div className="modal-body poll-create-body">
          {locked && <p className="poll-create-note">{t("chatArea.pollLockedByVotes")}</p>}
          <label className="poll-create-label">
            {t("chatArea.question")}
            <input
              ref={questionRef}
              className="poll-create-input"
              value={question}
              placeholder={t("chatArea.pollQuestionPlaceholder")}
              disabled={locked}
              onChange={(event) => setQuestion(event.target.value)}
            />
          </label>
          <div className="poll-create-label">{t("chatArea.pollOptionsLabel")}</div>
          <div className="checklist-edit-list" ref={listRef}>
            {rows.map((row, index) => (
              <div key={row.key} className="poll-option-input-row" style={reorder.rowStyle(index)}>
                {!locked && (
                  <button
                    type="button"
                    className="checklist-edit-handle"
                    title={t("checklist.dragToReorder")}
                    aria-label={t("checklist.dragToReorder")}
                    // Tab goes from option to option: a stop on the handle would take the next typed text.
                    tabIndex={-1}
                    onPointerDown={(event) => reorder.startDrag(event, index)}
                    onKeyDown={(event) => onHandleKey(event, index)}
                  >
                    ⠿
                  </button>
                )}
                <input
                  ref={register(row.key)}
                  className="poll-create-input"
                  value={row.text}
                  placeholder={t("chatArea.optionPlaceholder", { number: index + 1 })}
                  disabled={locked}
                  onChange={(event) => setText(row.key, event.target.value)}
                />
                {!locked && rows.length > POLL_MIN_OPTIONS && (
                  <button type="button" className="poll-option-remove" onClick={() => removeRow(row.key)}>
                    ✕
                  </button>
                )}
              </div>
            ))}
          </div>
          {!locked && rows.length < POLL_MAX_OPTIONS && (
            <button type="button" className="poll-add-option" onClick={addRow}>
              {t("chatArea.addOption")}
            </button>
          )}
          <label className="poll-create-toggle">
            <input
              type="checkbox"
              checked={multiple}
              disabled={locked}
              onChange={(event) => setMultiple(event.target.checked)}
            />
            {t("chatArea.allowMultiple")}
          </label>
          <div className="poll-create-label">{t("chatArea.pollDeadlineLabel")}</div>
          <div className="poll-deadline-presets">
            <button
              type="button"
              className={clsx(mode === "none" && "active")}
              aria-pressed={mode === "none"}
              onClick={() => chooseMode("none")}
            >
              {t("chatArea.pollDeadlineNone")}
            </button>
            {PRESETS.map((preset) => (
              <button
                key={preset}
                type="button"
                className={clsx(mode === preset && "active")}
                aria-pressed={mode === preset}
                onClick={() => chooseMode(preset)}
              >
                {t("chatArea.pollDeadlineHours", { count: POLL_DEADLINE_PRESETS[preset] })}
              </button>
            ))}
            <button
              type="button"
              className={clsx(mode === "custom" && "active")}
              aria-pressed={mode === "custom"}
              onClick={() => chooseMode("custom")}
            >
              {t("chatArea.pollDeadlineCustom")}
            </button>
          </div>
          {mode === "custom" && (
            <div className="schedule-picker poll-deadline-picker">
              <DatePicker
                selected={custom}
                onChange={(picked: Date | null) => setCustom(picked)}
                showTimeSelect
                timeIntervals={TIME_STEP_MINUTES}
                timeCaption={t("chatArea.time")}
                minDate={startOfToday()}
                locale={currentLanguage().startsWith("ko") ? "ko" : "en"}
                dateFormat="Pp"
                className="schedule-date-input"
              />
            </div>
          )}
        </div>
        <div className="modal-footer">
          <button type="button" className="modal-btn cancel" onClick={onClose}>
            {t("common.cancel")}
          </button>
          <button type="button" className="modal-btn primary" disabled={!enabled} onClick={submit}>
            {t(isEdit ? "common.save" : "chatArea.create")}
          </button>
        </div>
      </div>
    </div>
  );
}
