// Editing a message inside its own bubble: a field that grows with the
// text up to 200 px and then scrolls, the large editor a key or a button
// away, and cancel and save. Enter saves, Shift+Enter breaks the line and
// Escape cancels; the Enter that ends an input method's composition is the
// method's.
import { ArrowsOutSimple } from "@phosphor-icons/react";
import { useLayoutEffect, useRef, useState, type KeyboardEvent } from "react";
import { useTranslation } from "react-i18next";

import { EXPAND_EDITOR_SHORTCUT, isExpandEditorShortcut, isSendKey } from "./composerInput";
import { LargeTextEditor } from "./LargeTextEditor";
import "./MessageEditArea.css";

export const EDIT_INPUT_MAX_HEIGHT = 200;
/** The edit area is this much wider than the bubble was. */
export const EDIT_BUBBLE_EXTRA_WIDTH = 36;

export interface MessageEditAreaProps {
  text: string;
  onChange: (text: string) => void;
  /** The bubble's content width when editing began; null when it could not be measured. */
  width: number | null;
  onSave: () => void;
  onCancel: () => void;
}

function lineCount(text: string): number {
  return text.split("\n").length;
}

export function MessageEditArea({ text, onChange, width, onSave, onCancel }: MessageEditAreaProps) {
  const { t } = useTranslation();
  const field = useRef<HTMLTextAreaElement>(null);
  const composing = useRef(false);
  const [largeEditorOpen, setLargeEditorOpen] = useState(false);

  useLayoutEffect(() => {
    const element = field.current;
    if (element === null) return;
    element.focus({ preventScroll: true });
    element.setSelectionRange(element.value.length, element.value.length);
  }, []);

  // Grows with the text; past the limit it scrolls inside.
  useLayoutEffect(() => {
    const element = field.current;
    if (element === null) return;
    element.style.height = "auto";
    const height = Math.min(element.scrollHeight, EDIT_INPUT_MAX_HEIGHT);
    element.style.height = `${height}px`;
    element.style.overflowY = element.scrollHeight > EDIT_INPUT_MAX_HEIGHT ? "auto" : "hidden";
  }, [text]);

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    const native = event.nativeEvent;
    if (isExpandEditorShortcut(native)) {
      event.preventDefault();
      setLargeEditorOpen(true);
      return;
    }
    if (event.key === "Escape") {
      event.preventDefault();
      // The edit's own Escape: the view's Escape order does not see it.
      event.stopPropagation();
      onCancel();
      return;
    }
    if (isSendKey(native, composing.current)) {
      event.preventDefault();
      onSave();
    }
  };

  const style = width === null ? undefined : { width: width + EDIT_BUBBLE_EXTRA_WIDTH };
  return (
    <div className="message-edit-area" style={style} onClick={(event) => event.stopPropagation()}>
      <div className="message-edit-field">
        <textarea
          ref={field}
          className="message-edit-input"
          rows={3}
          value={text}
          onChange={(event) => onChange(event.target.value)}
          onKeyDown={onKeyDown}
          onCompositionStart={() => {
            composing.current = true;
          }}
          onCompositionEnd={() => {
            composing.current = false;
          }}
        />
        {lineCount(text) >= 2 && (
          <button
            type="button"
            className="input-expand-btn overlay"
            title={`${t("common.expandEditor")} (${EXPAND_EDITOR_SHORTCUT})`}
            aria-label={t("common.expandEditor")}
            // Keeps the focus in the field.
            onMouseDown={(event) => event.preventDefault()}
            onClick={() => setLargeEditorOpen(true)}
          >
            <ArrowsOutSimple size={14} aria-hidden />
          </button>
        )}
      </div>
      <div className="message-edit-actions">
        <button type="button" className="message-edit-btn cancel" onClick={onCancel}>
          {t("common.cancel")}
        </button>
        <button type="button" className="message-edit-btn save" onClick={onSave}>
          {t("common.save")}
        </button>
      </div>
      {largeEditorOpen && (
        <LargeTextEditor
          initialText={text}
          onDone={onChange}
          onClose={() => {
            setLargeEditorOpen(false);
            requestAnimationFrame(() => {
              const element = field.current;
              if (element === null) return;
              element.focus({ preventScroll: true });
              element.setSelectionRange(element.value.length, element.value.length);
            });
          }}
        />
      )}
    </div>
  );
}
