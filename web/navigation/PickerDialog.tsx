// The frame of the people dialogs: backdrop, box, a title bar with an
// optional back button and the close button, and the body. Escape closes
// it (only while it is the topmost dialog), and so does a press that starts
// on its own backdrop.
import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";

import "../styles/dialogs.css";
import { closeOnBackdropPress } from "../widgets/backdrop";
import { useEscapeClose } from "../widgets/escapeStack";
import "./PickerDialog.css";

export interface PickerDialogProps {
  title: string;
  className?: string;
  /** Shows the back button "←". */
  onBack?: () => void;
  onClose: () => void;
  children: ReactNode;
}

export function PickerDialog({ title, className, onBack, onClose, children }: PickerDialogProps) {
  const { t } = useTranslation();
  useEscapeClose(onClose);
  return (
    <div className="modal-overlay" onMouseDown={closeOnBackdropPress(onClose)}>
      <div className={className ? `modal-content ${className}` : "modal-content"} role="dialog" aria-modal="true">
        <div className="modal-header">
          {onBack !== undefined && (
            <button type="button" className="modal-back" title={t("common.back")} onClick={onBack}>
              ←
            </button>
          )}
          <h3>{title}</h3>
          <button type="button" className="modal-close" title={t("common.close")} onClick={onClose}>
            ✕
          </button>
        </div>
        <div className="modal-body">{children}</div>
      </div>
    </div>
  );
}
