// A one-line text prompt. It does not close itself on submit: the caller
// closes it once its action has succeeded.
import { clsx } from "clsx";
import { useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";

import { DialogFrame, onEnterKey } from "./DialogFrame";
import { useEscapeClose } from "./escapeStack";

export interface PromptModalProps {
  title: ReactNode;
  placeholder?: string;
  defaultValue?: string;
  /** Defaults to the text `common.confirm`. */
  confirmLabel?: ReactNode;
  onSubmit: (text: string) => void;
  onClose: () => void;
  /** Applied to every edit of the field (for example upper-casing a code). */
  format?: (text: string) => string;
  /** Centred monospaced text, for codes. */
  centered?: boolean;
  allowEmpty?: boolean;
}

/** The text a submit hands on, or null when the submit does nothing. */
export function promptSubmission(text: string, allowEmpty: boolean): string | null {
  const trimmed = text.trim();
  return trimmed === "" && !allowEmpty ? null : trimmed;
}

export function PromptModal({
  title,
  placeholder,
  defaultValue = "",
  confirmLabel,
  onSubmit,
  onClose,
  format,
  centered = false,
  allowEmpty = false,
}: PromptModalProps) {
  const { t } = useTranslation();
  const [text, setText] = useState(defaultValue);
  useEscapeClose(onClose);

  const submit = () => {
    const submitted = promptSubmission(text, allowEmpty);
    if (submitted !== null) onSubmit(submitted);
  };

  const onKeyDown = onEnterKey(submit);

  return (
    <DialogFrame title={title} onClose={onClose}>
      <input
        className={clsx("prompt-modal-input", centered && "centered")}
        type="text"
        value={text}
        placeholder={placeholder}
        autoFocus
        onChange={(event) => setText(format ? format(event.target.value) : event.target.value)}
        onKeyDown={onKeyDown}
      />
      <div className="prompt-modal-actions">
        <button type="button" className="cancel" onClick={onClose}>
          {t("common.cancel")}
        </button>
        <button type="button" className="primary" onClick={submit}>
          {confirmLabel ?? t("common.confirm")}
        </button>
      </div>
    </DialogFrame>
  );
}
