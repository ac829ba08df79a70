// Asks how to delete the chosen messages: for everyone (offered when some
// are the user's own), for the user only, or not at all. A press outside the
// popup closes it; Escape belongs to the view's Escape order.
import { useTranslation } from "react-i18next";

import { closeOnBackdropPress } from "../widgets/backdrop";
import type { DeleteRequest } from "./chatViewStore";
import type { DeleteMode } from "./messageActions";
import "./DeleteConfirmPopup.css";

export interface DeleteConfirmPopupProps {
  request: DeleteRequest;
  /** Disables the buttons while the deletions run. */
  busy: boolean;
  onDelete: (mode: DeleteMode) => void;
  onClose: () => void;
}

export function DeleteConfirmPopup({ request, busy, onDelete, onClose }: DeleteConfirmPopupProps) {
  const { t } = useTranslation();
  const count = request.msgIds.length;
  return (
    <div className="delete-confirm-overlay" onMouseDown={closeOnBackdropPress(onClose)}>
      <div className="delete-confirm-popup" role="dialog" aria-modal="true">
        <div className="delete-confirm-title">
          {count === 1 ? t("chatArea.deleteMessage") : t("chatArea.deleteMessagesCount", { count })}
        </div>
        <div className="delete-confirm-actions">
          {request.hasMine && (
            <button
              type="button"
              className="delete-confirm-btn danger"
              disabled={busy}
              onClick={() => onDelete("forAll")}
            >
              {t("chatArea.deleteForAll")}
            </button>
          )}
          <button type="button" className="delete-confirm-btn" disabled={busy} onClick={() => onDelete("forMe")}>
            {t("chatArea.deleteForMe")}
          </button>
          <button type="button" className="delete-confirm-btn cancel" onClick={onClose}>
            {t("common.cancel")}
          </button>
        </div>
      </div>
    </div>
  );
}
