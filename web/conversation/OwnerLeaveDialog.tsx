// The owner of a shared conversation cannot simply leave it: they hand it
// over (and then leave) or delete it for everyone.
import { useTranslation } from "react-i18next";

import { DialogFrame } from "../widgets/DialogFrame";
import { useEscapeClose } from "../widgets/escapeStack";

export interface OwnerLeaveDialogProps {
  title: string;
  onTransfer: () => void;
  onDelete: () => void;
  onClose: () => void;
}

export function OwnerLeaveDialog({ title, onTransfer, onDelete, onClose }: OwnerLeaveDialogProps) {
  const { t } = useTranslation();
  useEscapeClose(onClose);
  return (
    <DialogFrame title={title} topmost onClose={onClose}>
      <div className="confirm-modal-message">{t("chatArea.ownerLeaveOptionsTitle")}</div>
      <div className="owner-leave-options">
        <button type="button" className="primary owner-leave-transfer" onClick={onTransfer}>
          {"👑 " + t("chatArea.transferOwnership")}
        </button>
        <button type="button" className="danger owner-leave-delete" onClick={onDelete}>
          {"🗑️ " + t("chatArea.deleteRoom")}
        </button>
        <button type="button" className="cancel" onClick={onClose}>
          {t("common.cancel")}
        </button>
      </div>
    </DialogFrame>
  );
}
