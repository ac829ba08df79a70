// The frame of the small text dialogs: the backdrop, the box with its title
// bar and close button, and the body the dialog fills in.
import { useId, type KeyboardEvent, type ReactNode } from "react";
import { useTranslation } from "react-i18next";

import "../styles/dialogs.css";
import { closeOnBackdropPress } from "./backdrop";
import { useDialogFocus } from "./dialogFocus";

export interface DialogFrameProps {
  title: ReactNode;
  /** Without it the box has no title bar (nor its close button). */
  withHeader?: boolean;
  /** Above every other dialog. */
  topmost?: boolean;
  /** The id of the element that names the dialog when it has no title bar (its message, say). */
  labelledBy?: string;
  onClose: () => void;
  children: ReactNode;
}

export function DialogFrame({
  title,
  withHeader = true,
  topmost = false,
  labelledBy,
  onClose,
  children,
}: DialogFrameProps) {
  const { t } = useTranslation();
  const titleId = useId();
  const focusBox = useDialogFocus();
  return (
    <div
      className={topmost ? "modal-overlay confirm-topmost" : "modal-overlay"}
      onMouseDown={closeOnBackdropPress(onClose)}
    >
      <div
        ref={focusBox}
        className="modal-content prompt-modal"
        role="dialog"
        aria-modal="true"
        aria-labelledby={withHeader ? titleId : labelledBy}
        tabIndex={-1}
      >
        {withHeader && (
          <div className="modal-header">
            <h3 id={titleId}>{title}</h3>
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
