// The footer most open-chat dialogs end with: a cancel button and the one
// primary action, which stays disabled until the form can be sent.
import { useTranslation } from "react-i18next";

export interface CancelConfirmFooterProps {
  confirmText: string;
  canConfirm: boolean;
  onCancel: () => void;
  onConfirm: () => void;
}

export function CancelConfirmFooter({ confirmText, canConfirm, onCancel, onConfirm }: CancelConfirmFooterProps) {
  const { t } = useTranslation();
  return (
    <>
      <button type="button" className="modal-btn cancel" onClick={onCancel}>
        {t("common.cancel")}
      </button>
      <button type="button" className="modal-btn primary" disabled={!canConfirm} onClick={onConfirm}>
        {confirmText}
      </button>
    </>
  );
}
