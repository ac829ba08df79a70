// The frame of every open-chat dialog: backdrop, a 420 px box with its title
// bar and close button, the body and an optional footer. Escape closes the
// topmost one through the escape stack; a press on the backdrop closes it too.
import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";

import "../../styles/dialogs.css";
import { closeOnBackdropPress } from "../../widgets/backdrop";
import { useEscapeClose } from "../../widgets/escapeStack";
import "./dialogs.css";

export interface OpenChatModalProps {
  title: ReactNode;
  onClose: () => void;
  footer?: ReactNode;
  className?: string;
  /** False while a dialog on top (a confirmation, the cropper) owns Escape. */
  escapeEnabled?: boolean;
  children: ReactNode;
}

export function OpenChatModal({
  title,
  onClose,
  footer,
  className,
  escapeEnabled = true,
  children,
}: OpenChatModalProps) {
  const { t } = useTranslation();
  useEscapeClose(onClose, escapeEnabled);
  const boxClass =
    className === undefined || className === "" ? "modal-content oc-modal" : `modal-content oc-modal ${className}`;
  return (
    <div className="modal-overlay" onMouseDown={closeOnBackdropPress(onClose)}>
      <div className={boxClass} role="dialog" aria-modal="true">
        <div className="modal-header">
          <h3>{title}</h3>
          <button type="button" className="modal-close" title={t("common.close")} onClick={onClose}>
            ✕
          </button>
        </div>
        <div className="modal-body">{children}</div>
        {footer !== undefined && footer !== null && <div className="modal-footer">{footer}</div>}
      </div>
    </div>
  );
}
