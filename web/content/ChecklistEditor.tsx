// The checklist editor dialog, for a new checklist or an existing one: the
// title, the item rows (paste several lines at once, reorder by the handle)
// and the two toggles.
import { useCallback, useRef, useState, type ClipboardEvent, type KeyboardEvent } from "react";
import { useTranslation } from "react-i18next";

import { closeOnBackdropPress } from "../widgets/backdrop";
import { useEscapeClose } from "../widgets/escapeStack";
import { type ChecklistEditorRow, withRowText } from "./checklistEditorRows";
import {
  CHECKLIST_ITEM_MAX_LENGTH,
  CHECKLIST_MAX_ITEMS,
  CHECKLIST_TITLE_MAX_LENGTH,
  cutToLength,
} from "./checklistRules";
import { moveRow } from "./moveRow";
import { useRowFocus } from "./useRowFocus";
import { useRowReorder } from "./useRowReorder";
import "../styles/dialogs.css";
import "./checklist.css";

export interface ChecklistEditorProps {
  initialTitle?: string;
  /** Given exactly when an existing checklist is edited. */
  initialItems?: readonly { id: string; text: string }[];
  initialAnyoneCanEdit?: boolean;
  /** Shows the anyone-can-edit toggle. */
  canToggle?: boolean;
  initialCompleted?: boolean;
  /** Shows the completed toggle. */
  canComplete?: boolean;
  onSubmit: (title: string, items: { id: string; text: string }[], anyoneCanEdit: boolean, completed: boolean) => void;
  onClose: () => void;
}

function initialRows(items: readonly { id: string; text: string }[] | undefined): ChecklistEditorRow[] {
  if (items === undefined) return [{ key: 0, id: "", text: "" }];
  return items.map((item, index) => ({ key: index, id: item.id, text: item.text }));
}

const isBlank = (text: string) => text.trim() === "";

export function ChecklistEditor({
  initialTitle = "",
  initialItems,
  initialAnyoneCanEdit = false,
  canToggle = true,
  initialCompleted = false,
  canComplete = false,
  onSubmit,
  onClose,
}: ChecklistEditorProps) {
  const { t } = useTranslation();
  const isEdit = initialItems !== undefined;
  const [title, setTitle] = useState(initialTitle);
  const [rows, setRows] = useState<readonly ChecklistEditorRow[]>(() => initialRows(initialItems));
  const [anyoneCanEdit, setAnyoneCanEdit] = useState(initialAnyoneCanEdit);
  const [completed, setCompleted] = useState(initialCompleted);
  // New rows' keys continue after the initial ones.
  const nextKey = useRef(rows.length);
  const newKey = () => nextKey.current++;

  const listRef = useRef<HTMLDivElement>(null);
  const { register, focusRow } = useRowFocus();
  const onMove = useCallback((from: number, to: number) => setRows((current) => moveRow(current, from, to)), []);
  const { startDrag, rowStyle } = useRowReorder({ listRef, rowSelector: ".checklist-edit-row", onMove });
  useEscapeClose(onClose);

  const changeRow = (index: number, value: string) => setRows((current) => withRowText(current, index, value, newKey));

  const addRowAtEnd = () => {
    if (rows.length >= CHECKLIST_MAX_ITEMS) return;
    const key = newKey();
    setRows((current) => [...current, { key, id: "", text: "" }]);
    focusRow(key);
  };

  const onRowKeyDown = (index: number) => (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key !== "Enter" || event.nativeEvent.isComposing) return;
    event.preventDefault();
    const next = rows[index + 1];
    if (next !== undefined) focusRow(next.key);
    else addRowAtEnd();
  };

  // A single-line input drops the line breaks of pasted text: a paste of
  // several lines is read here and handed on as the value it would make.
  const onRowPaste = (index: number) => (event: ClipboardEvent<HTMLInputElement>) => {
    const pasted = event.clipboardData.getData("text");
    if (!/\n/.test(pasted)) return;
    event.preventDefault();
    const input = event.currentTarget;
    const start = input.selectionStart ?? input.value.length;
    const end = input.selectionEnd ?? start;
    changeRow(index, input.value.slice(0, start) + pasted + input.value.slice(end));
  };

  const onHandleKeyDown = (index: number) => (event: KeyboardEvent<HTMLButtonElement>) => {
    const step = event.key === "ArrowUp" ? -1 : event.key === "ArrowDown" ? 1 : 0;
    if (step === 0) return;
    event.preventDefault();
    onMove(index, index + step);
  };

  const removeRow = (key: number) => setRows((current) => current.filter((row) => row.key !== key));

  const filledCount = rows.filter((row) => !isBlank(row.text)).length;
  const canSave = !isBlank(title) && filledCount > 0;

  const submit = () => {
    if (!canSave) return;
    const items = rows.filter((row) => !isBlank(row.text)).map((row) => ({ id: row.id, text: row.text.trim() }));
    onSubmit(title.trim(), items, anyoneCanEdit, completed);
  };

  return (
    <div className="modal-overlay" onMouseDown={closeOnBackdropPress(onClose)}>
      <div className="modal-content poll-create-modal" role="dialog" aria-modal="true">
        <div className="modal-header">
          <h3>{t(isEdit ? "checklist.editTitle" : "checklist.createTitle")}</h3>
          <button type="button" className="modal-close" title={t("common.close")} onClick={onClose}>
            ✕
          </button>
        </div>
        <div className="modal-body poll-create-body">
          <label className="poll-create-label">
            {t("checklist.titleLabel")}
            <input
              className="poll-create-input checklist-title-input"
              value={title}
              maxLength={CHECKLIST_TITLE_MAX_LENGTH}
              autoFocus={!isEdit}
              onChange={(event) => setTitle(cutToLength(event.target.value, CHECKLIST_TITLE_MAX_LENGTH))}
            />
          </label>
          <div className="poll-create-label">{t("checklist.itemsLabel")}</div>
          <div className="checklist-edit-list" ref={listRef}>
            {rows.map((row, index) => (
              <div key={row.key} className="checklist-edit-row" style={rowStyle(index)}>
                <button
                  type="button"
                  className="checklist-edit-handle"
                  title={t("checklist.dragToReorder")}
                  aria-label={t("checklist.dragToReorder")}
                  onPointerDown={(event) => startDrag(event, index)}
                  onKeyDown={onHandleKeyDown(index)}
                >
                  ⠿
                </button>
                <input
                  className="poll-create-input"
                  ref={register(row.key)}
                  value={row.text}
                  placeholder={t("checklist.itemsPlaceholder")}
                  maxLength={CHECKLIST_ITEM_MAX_LENGTH}
                  onChange={(event) => changeRow(index, event.target.value)}
                  onPaste={onRowPaste(index)}
                  onKeyDown={onRowKeyDown(index)}
                />
                {rows.length > 1 && (
                  <button type="button" className="poll-option-remove" onClick={() => removeRow(row.key)}>
                    ✕
                  </button>
                )}
              </div>
            ))}
          </div>
          {rows.length < CHECKLIST_MAX_ITEMS && (
            <button type="button" className="poll-add-option" onClick={addRowAtEnd}>
              {"+ "}
              {t("checklist.addItem")}
            </button>
          )}
          <div className="checklist-count">{t("checklist.itemCount", { count: filledCount })}</div>
          {canToggle && (
            <label className="poll-create-toggle">
              <input
                type="checkbox"
                checked={anyoneCanEdit}
                onChange={(event) => setAnyoneCanEdit(event.target.checked)}
              />
              {t("checklist.anyoneCanEdit")}
            </label>
          )}
          {canComplete && (
            <label className="poll-create-toggle">
              <input type="checkbox" checked={completed} onChange={(event) => setCompleted(event.target.checked)} />
              {t("checklist.completeToggle")}
            </label>
          )}
        </div>
        <div className="modal-footer">
          <button type="button" className="modal-btn cancel" onClick={onClose}>
            {t("common.cancel")}
          </button>
          <button type="button" className="modal-btn primary" disabled={!canSave} onClick={submit}>
            {t(isEdit ? "common.save" : "checklist.create")}
          </button>
        </div>
      </div>
    </div>
  );
}
