// A roomy editor for a long text, opened from the composer and from the
// in-place edit of a message: it edits a copy and hands it back on Done.
import { useLayoutEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";

import "../styles/dialogs.css";
import { useEscapeClose } from "../widgets/escapeStack";
import "./LargeTextEditor.css";

export interface LargeTextEditorProps {
  initialText: string;
  onDone: (text: string) => void;
  onClose: () => void;
}

/** Focuses `field` with the caret after its last character. */
export function focusAtEnd(field: HTMLTextAreaElement | null): void {
  if (field === null) return;
  field.focus();
  const end = field.value.length;
  field.setSelectionRange(end, end);
}

export function LargeTextEditor({ initialText, onDone, onClose }: LargeTextEditorProps) {
  const { t } = useTranslation();
  const [text, setText] = useState(initialText);
  const fieldRef = useRef<HTMLTextAreaElement>(null);
  useEscapeClose(onClose);
  useLayoutEffect(() => focusAtEnd(fieldRef.current), []);

  const clearAll = () => {
    setText("");
    fieldRef.current?.focus();
  };
  const done = () => {
    onDone(text);
    onClose();
  };

  return (
    <div className="modal-overlay">
      <div className="modal-content large-text-editor" role="dialog" aria-modal="true">
        <div className="modal-header">
          <h3>{t("common.editText")}</h3>
          <button type="button" className="modal-close" aria-label={t("common.close")} onClick={onClose}>
            ×
          </button>
        </div>
        <textarea
          ref={fieldRef}
          className="large-text-editor-input"
          value={text}
          onChange={(event) => setText(event.target.value)}
        />
        <div className="modal-footer large-text-editor-footer">
          <button
            type="button"
            className="modal-btn cancel large-text-editor-clear"
            disabled={text === ""}
            // The field keeps the focus.
            onMouseDown={(event) => event.preventDefault()}
            onClick={clearAll}
          >
            {t("common.clearAll")}
          </button>
          <button type="button" className="modal-btn primary large-text-editor-done" onClick={done}>
            {t("common.done")}
          </button>
        </div>
      </div>
    </div>
  );
}
