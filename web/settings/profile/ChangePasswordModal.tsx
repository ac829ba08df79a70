// Changing the password, or setting one for an account that signed up
// without: the current password is asked (and sent) only when there is
// one. The typed values stay when the server refuses them.
import { useState } from "react";
import { useTranslation } from "react-i18next";

import { closeOnBackdropPress } from "../../widgets/backdrop";
import { onEnterKey } from "../../widgets/DialogFrame";
import { useEscapeClose } from "../../widgets/escapeStack";
import { useApp } from "../../app";
import { canSubmitPassword, changePasswordParams, passwordErrorKey, resetNoticeKey } from "./passwordRules";
import "../../styles/dialogs.css";
import "./Profile.css";

export interface ChangePasswordModalProps {
  hasPassword: boolean;
  onClose: () => void;
}

export function ChangePasswordModal({ hasPassword, onClose }: ChangePasswordModalProps) {
  const { t } = useTranslation();
  const { realtime } = useApp().services;
  const [currentPassword, setCurrentPassword] = useState("");
  const [newPassword, setNewPassword] = useState("");
  const [confirmation, setConfirmation] = useState("");
  const [sending, setSending] = useState(false);
  const [errorKey, setErrorKey] = useState<string | null>(null);
  const [done, setDone] = useState(false);
  const [resetRunning, setResetRunning] = useState(false);
  const [resetNotice, setResetNotice] = useState<string | null>(null);
  useEscapeClose(onClose);

  const form = { hasPassword, currentPassword, newPassword, confirmation, sending };
  const enabled = canSubmitPassword(form);

  const submit = () => {
    if (!canSubmitPassword(form)) return;
    setSending(true);
    setErrorKey(null);
    realtime
      .rpc("changePassword", changePasswordParams(form))
      .then(() => setDone(true))
      .catch((error: unknown) => {
        // The error names only the reason; the typed passwords never reach the log.
        console.warn("[Profile] changePassword failed:", error instanceof Error ? error.message : error);
        setErrorKey(passwordErrorKey(error));
      })
      .finally(() => setSending(false));
  };

  const requestReset = () => {
    if (resetRunning) return;
    setResetRunning(true);
    realtime
      .rpc("requestPasswordReset", {})
      .then(() => setResetNotice(resetNoticeKey(null)))
      .catch((error: unknown) => {
        console.warn("[Profile] requestPasswordReset failed:", error);
        setResetNotice(resetNoticeKey(error));
      })
      .finally(() => setResetRunning(false));
  };

  const title = t(hasPassword ? "common.changePassword" : "common.setPassword");
  return (
    <div className="modal-overlay" onMouseDown={closeOnBackdropPress(onClose)}>
      <div className="modal-content change-password-modal" role="dialog" aria-modal="true">
        <div className="modal-header">
          <h3>{title}</h3>
          <button type="button" className="modal-close" title={t("common.close")} onClick={onClose}>
            ✕
          </button>
        </div>
        <div className="modal-body">
          {done ? (
            <>
              <p className="change-password-done">
                {t(hasPassword ? "profile.passwordChanged" : "profile.passwordSet")}
              </p>
              <div className="prompt-modal-actions">
                <button type="button" className="primary" onClick={onClose}>
                  {t("common.confirm")}
                </button>
              </div>
            </>
          ) : (
            <>
              {errorKey !== null && <div className="change-password-error">{t(errorKey)}</div>}
              {hasPassword && (
                <>
                  <input
                    className="prompt-modal-input change-password-current"
                    type="password"
                    autoFocus
                    placeholder={t("common.currentPassword")}
                    value={currentPassword}
                    onChange={(event) => setCurrentPassword(event.target.value)}
                  />
                  <button
                    type="button"
                    className="change-password-forgot"
                    disabled={resetRunning}
                    onClick={requestReset}
                  >
                    {t("profile.forgotCurrentPassword")}
                  </button>
                  {resetNotice !== null && <div className="change-password-notice">{t(resetNotice)}</div>}
                </>
              )}
              <input
                className="prompt-modal-input change-password-new"
                type="password"
                autoFocus={!hasPassword}
                placeholder={t("profile.newPasswordHint")}
                value={newPassword}
                onChange={(event) => setNewPassword(event.target.value)}
              />
              <input
                className="prompt-modal-input change-password-confirm"
                type="password"
                placeholder={t("common.confirmNewPassword")}
                value={confirmation}
                onChange={(event) => setConfirmation(event.target.value)}
                onKeyDown={onEnterKey(submit)}
              />
              <div className="prompt-modal-actions">
                <button type="button" onClick={onClose}>
                  {t("common.cancel")}
                </button>
                <button type="button" className="primary change-password-submit" disabled={!enabled} onClick={submit}>
                  {t(hasPassword ? "common.change" : "common.setPassword")}
                </button>
              </div>
            </>
          )}
        </div>
      </div>
    </div>
  );
}
