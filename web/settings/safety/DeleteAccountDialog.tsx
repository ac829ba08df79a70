// Deleting the account, with an optional reason, then back to sign-in.
import { useState } from "react";
import { useTranslation } from "react-i18next";

import { useApp, type AppContext } from "../../app";
import { clearTokens } from "../../server/tokens";
import { useStore } from "../../widgets/createStore";
import { ConfirmModal } from "../../widgets/ConfirmModal";
import {
  DELETE_REASON_TEXT_LIMIT,
  deletionParams,
  tearDownDeletedAccount,
  withdrawEnabled,
  type DeleteReasonCode,
  type SessionTeardown,
} from "./accountDeletion";
import { ReasonList } from "./ReasonList";
import { DELETE_ACCOUNT_REASONS } from "./accountDeletion";
import { SafetyDialog } from "./SafetyDialog";

export interface DeleteAccountDialogProps {
  onClose: () => void;
  /** How the deleted account's session is dropped; tests hand in their own. */
  teardown?: (app: AppContext) => SessionTeardown;
}

function shellTeardown(app: AppContext): SessionTeardown {
  return {
    disconnect: () => app.services.realtime.disconnect(),
    clearTokens,
    // Loaded only here: the call area pulls in the conversation, which
    // reaches this dialog through its table of later screens.
    forgetIceServers: () => import("../../calls").then((calls) => calls.forgetIceServers()),
    clearLocalCache: () => app.services.cache.clearLocalCache(),
    reload: () => window.location.reload(),
  };
}

// A refused call's text starts "RPC Error <code>:"; the user reads the server's own message after it.
function errorText(error: unknown): string {
  return error instanceof Error ? error.message.replace(/^RPC Error \d+:\s*/, "") : "";
}

export function DeleteAccountDialog({ onClose, teardown = shellTeardown }: DeleteAccountDialogProps) {
  const { t } = useTranslation();
  const app = useApp();
  const { user } = useStore(app.stores.session);
  const hasPassword = user?.has_password ?? false;
  const keyword = t("sidebar.deleteAccountKeyword");
  const [typed, setTyped] = useState("");
  const [reason, setReason] = useState<DeleteReasonCode | null>(null);
  const [reasonText, setReasonText] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [confirming, setConfirming] = useState(false);
  const [sending, setSending] = useState(false);

  const enabled = !sending && withdrawEnabled(hasPassword, typed, keyword);

  const send = async () => {
    setSending(true);
    setError(null);
    try {
      await app.services.realtime.rpc("deleteAccount", deletionParams({ hasPassword, typed, reason, reasonText }));
    } catch (failure) {
      setError(errorText(failure) || t("sidebar.deleteAccountFailed"));
      setSending(false);
      return;
    }
    await tearDownDeletedAccount(teardown(app));
  };

  return (
    <SafetyDialog
      className="delete-account-modal"
      title={t("sidebar.deleteAccount")}
      onClose={onClose}
      footer={
        <>
          <button type="button" className="modal-btn cancel" onClick={onClose}>
            {t("common.cancel")}
          </button>
          <button type="button" className="modal-btn danger" disabled={!enabled} onClick={() => setConfirming(true)}>
            {t("sidebar.withdraw")}
          </button>
        </>
      }
    >
      <p className="safety-error">{t("sidebar.deleteAccountWarning")}</p>
      <ReasonList
        title={t("sidebar.deleteReasonTitle")}
        footer={t("sidebar.deleteReasonFooter")}
        options={DELETE_ACCOUNT_REASONS.map(({ code, key }) => ({ code, label: t(key) }))}
        selected={reason}
        onSelect={(code) => setReason((current) => (current === code ? null : code))}
      >
        {reason === "other" && (
          <textarea
            className="safety-textarea delete-reason-text"
            rows={2}
            maxLength={DELETE_REASON_TEXT_LIMIT}
            value={reasonText}
            placeholder={t("sidebar.deleteReasonTextHint")}
            autoFocus
            onChange={(event) => setReasonText(event.target.value)}
          />
        )}
      </ReasonList>
      {error !== null && <p className="safety-error delete-account-error">{error}</p>}
      <input
        className="modal-input delete-account-proof"
        type={hasPassword ? "password" : "text"}
        value={typed}
        placeholder={t(hasPassword ? "sidebar.enterPassword" : "sidebar.deleteAccountKeywordHint")}
        autoComplete={hasPassword ? "current-password" : "off"}
        onChange={(event) => setTyped(event.target.value)}
      />
      {confirming && (
        <ConfirmModal
          title={t("sidebar.deleteAccountConfirm")}
          message={t("sidebar.deleteAccountWarning")}
          confirmLabel={t("sidebar.withdraw")}
          danger
          onConfirm={() => void send()}
          onClose={() => setConfirming(false)}
        />
      )}
    </SafetyDialog>
  );
}
