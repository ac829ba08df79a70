// The frame of the account and safety dialogs: backdrop, box with its own
// class (each dialog has its own width), title bar with the close button,
// body and footer. Escape and a backdrop press close it unless the dialog
// says it is busy.
import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";

import "../../styles/dialogs.css";
import "./safety.css";
import { closeOnBackdropPress } from "../../widgets/backdrop";
import { useEscapeClose } from "../../widgets/escapeStack";

export interface SafetyDialogProps {
  className: string;
  title: ReactNode;
  onClose: () => void;
  /** Escape closes the dialog (default true). */
  escapeCloses?: boolean;
  /** A press on the backdrop closes the dialog (default true). */
  backdropCloses?: boolean;
  /** The close button works (default true). */
  closeButtonCloses?: boolean;
  /** Above the dialog that opened it. */
  stacked?: boolean;
  footer?: ReactNode;
  children: ReactNode;
}

export function SafetyDialog({
  className,
  title,
  onClose,
  escapeCloses = true,
  backdropCloses = true,
  closeButtonCloses = true,
  stacked = false,
  footer,
  children,
}: SafetyDialogProps) {
  const { t } = useTranslation();
  useEscapeClose(onClose, escapeCloses);
  const ignore = () => {};
  return (
    <div
      className={stacked ? "modal-overlay safety-stacked" : "modal-overlay"}
      onMouseDown={closeOnBackdropPress(backdropCloses ? onClose : ignore)}
    >
      <div className={`modal-content ${className}`} role="dialog" aria-modal="true">
        <div className="modal-header">
          <h3>{title}</h3>
          <button
            type="button"
            className="modal-close"
            aria-label={t("common.close")}
            title={t("common.close")}
            disabled={!closeButtonCloses}
            onClick={onClose}
          >
            ✕
          </button>
        </div>
        <div className="modal-body">{children}</div>
        {footer !== undefined && <div className="modal-footer">{footer}</div>}
      </div>
    </div>
  );
}
