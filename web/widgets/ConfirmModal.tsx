// A confirmation above every other dialog, also used for plain notices
// (`noCancel`). It may ask for a typed text or a ticked box before the
// confirm button works.
import { useId, useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";

import { DialogFrame, onEnterKey } from "./DialogFrame";
import { useEscapeClose } from "./escapeStack";

export interface ConfirmModalProps {
  title?: ReactNode;
  message: ReactNode;
  /** Defaults to the text `common.confirm`. */
  confirmLabel?: ReactNode;
  danger?: boolean;
  onConfirm: () => void;
  onClose: () => void;
  /** A notice with one button. */
  noCancel?: boolean;
  /** A text the user must type exactly (surrounding blanks aside). */
  requireText?: string;
  /** Placeholder of that field; given `name` = `requireText`. */
  requireTextHintKey?: string;
  /** Label of a tick box that must be ticked. */
  requireCheck?: ReactNode;
}

/** Whether the confirm button is blocked by a field or tick box not yet satisfied. */
export function confirmBlocked(
  requireText: string | undefined,
  typed: string,
  requireCheck: boolean,
  checked: boolean,
): boolean {
  if (requireText && typed.trim() !== requireText) return true;
  return requireCheck && !checked;
}

export function ConfirmModal({
  title,
  message,
  confirmLabel,
  danger = false,
  onConfirm,
  onClose,
  noCancel = false,
  requireText,
  requireTextHintKey = "common.typeNameToConfirm",
  requireCheck,
}: ConfirmModalProps) {
  const { t } = useTranslation();
  const [typed, setTyped] = useState("");
  const [checked, setChecked] = useState(false);
  const messageId = useId();
  useEscapeClose(onClose);

  const hasCheck = requireCheck !== undefined && requireCheck !== null && requireCheck !== "";
  const hasField = Boolean(requireText);
  const blocked = confirmBlocked(requireText, typed, hasCheck, checked);

  // The confirmed action runs on its own; the dialog closes at once.
  const confirm = () => {
    if (blocked) return;
    onConfirm();
    onClose();
  };

  const onFieldKeyDown = onEnterKey(confirm);

  return (
    <DialogFrame
      title={title}
      withHeader={title !== undefined && title !== null && title !== ""}
      topmost
      labelledBy={messageId}
      onClose={onClose}
    >
      <div className="confirm-modal-message" id={messageId}>
        {message}
      </div>
      {hasCheck && (
        <label className="confirm-modal-check">
          <input type="checkbox" checked={checked} onChange={(event) => setChecked(event.target.checked)} />
          <span>{requireCheck}</span>
        </label>
      )}
      {hasField && (
        <input
          className="prompt-modal-input"
          type="text"
          value={typed}
          placeholder={t(requireTextHintKey, { name: requireText })}
          autoFocus
          onChange={(event) => setTyped(event.target.value)}
          onKeyDown={onFieldKeyDown}
        />
      )}
      <div className="prompt-modal-actions">
        {!noCancel && (
          <button type="button" className="cancel" onClick={onClose}>
            {t("common.cancel")}
          </button>
        )}
        <button
          type="button"
          className={danger ? "danger" : "primary"}
          disabled={blocked}
          autoFocus={!hasField && !hasCheck}
          onClick={confirm}
        >
          {confirmLabel ?? t("common.confirm")}
        </button>
      </div>
    </DialogFrame>
  );
}
