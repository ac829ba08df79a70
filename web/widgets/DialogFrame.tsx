// The frame of the small text dialogs: the backdrop, the box with its title
// bar and close button, and the body the dialog fills in.
import type { KeyboardEvent, ReactNode } from "react";
import { useTranslation } from "react-i18next";

import "../styles/dialogs.css";
import { closeOnBackdropPress } from "./backdrop";

export interface DialogFrameProps {
  title: ReactNode;
  /** Without it the box has no title bar (nor its close button). */
  withHeader?: boolean;
  /** Above every other dialog. */
  topmost?: boolean;
  onClose: () => void;
  children: ReactNode;
}

export function DialogFrame({ title, withHeader = true, topmost = false, onClose, children }: DialogFrameProps) {
  const { t } = useTranslation();
  return (
    <div
      className={topmost ? "modal-overlay confirm-topmost" : "modal-overlay"}
      onMouseDown={closeOnBackdropPress(onClose)}
    >
      <div className="modal-content prompt-modal" role="dialog" aria-modal="true">
        {withHeader && (
          <div className="modal-header">
            <h3>{title}</h3>
            <button type="button" className="modal-close" title={t("common.close")} onClick={onClose}>
              ✕
            </button>
          </div>
        )}
        <div className="modal-body">{children}</div>
      </div>
    </div>
  );
}

/** The key handler of a dialog's text field: Enter (outside a composition) runs `action`. */
export function onEnterKey(action: () => void): (event: KeyboardEvent<HTMLInputElement>) => void {
  return (event) => {
    if (event.key === "Enter" && !event.nativeEvent.isComposing) {
      event.preventDefault();
      action();
    }
  };
}
