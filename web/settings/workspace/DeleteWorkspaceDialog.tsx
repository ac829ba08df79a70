// Deleting a workspace, stacked above its management dialog: it goes ahead
// only once the user has typed the workspace's exact name.
import { useState } from "react";
import { useTranslation } from "react-i18next";

import { useApp } from "../../app";
import type { Tenant } from "../../server/records";
import { DialogFrame } from "../../widgets/DialogFrame";
import { useEscapeClose } from "../../widgets/escapeStack";
import { deleteBlocked, errorText } from "./workspaceRules";

export interface DeleteWorkspaceDialogProps {
  tenant: Tenant;
  onDeleted: () => void;
  onClose: () => void;
}

export function DeleteWorkspaceDialog({ tenant, onDeleted, onClose }: DeleteWorkspaceDialogProps) {
  const { t } = useTranslation();
  const { realtime } = useApp().services;
  const [typed, setTyped] = useState("");
  const [deleting, setDeleting] = useState(false);
  const [error, setError] = useState("");
  useEscapeClose(onClose);

  const closeUnlessDeleting = () => {
    if (!deleting) onClose();
  };

  const remove = async () => {
    if (deleteBlocked(typed, tenant.name, deleting)) return;
    setDeleting(true);
    setError("");
    try {
      await realtime.rpc("deleteTenant", { tenant_id: tenant.id, confirm_name: typed });
      onDeleted();
    } catch (failure) {
      console.error("[Settings] deleteTenant failed:", failure);
      setError(errorText(failure, t("common.deleteFailed")));
      setDeleting(false);
    }
  };

  return (
    <DialogFrame title={t("sidebar.deleteWorkspace")} topmost onClose={closeUnlessDeleting}>
      <div className="confirm-modal-message ws-delete-warning">
        {t("sidebar.deleteWorkspaceConfirm", { name: tenant.name })}
        <br />
        {t("sidebar.deleteWorkspaceWarning")}
      </div>
      {error !== "" && <div className="ws-error">{error}</div>}
      <input
        className="prompt-modal-input ws-delete-input"
        type="text"
        value={typed}
        placeholder={t("sidebar.enterWorkspaceName", { name: tenant.name })}
        autoFocus
        onChange={(event) => setTyped(event.target.value)}
      />
      <div className="prompt-modal-actions">
        <button type="button" className="cancel" disabled={deleting} onClick={closeUnlessDeleting}>
          {t("common.cancel")}
        </button>
        <button
          type="button"
          className="danger ws-delete-submit"
          disabled={deleteBlocked(typed, tenant.name, deleting)}
          onClick={() => void remove()}
        >
          {deleting ? t("sidebar.deleting") : t("common.delete")}
        </button>
      </div>
    </DialogFrame>
  );
}
