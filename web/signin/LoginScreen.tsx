// What a signed-out user sees: the browser sign-in button and, beside it,
// the QR code for signing in with the phone. Both run at once; the first to
// succeed hands the user on, and the owner then replaces the screen, which
// ends the other.
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import "../styles/login.css";
import { beginBrowserLogin, cancelBrowserLogin } from "../server/browserLogin";
import { runQrPanel, type QrPanelState } from "../server/deviceLogin";
import { startLoginCallbackIntake } from "../server/loginCallbackIntake";
import type { User } from "../server/records";
import { storeLogin } from "../server/tokens";

export interface LoginScreenProps {
  onLogin: (user: User) => void;
}

const OVERLAY_TEXT: Readonly<Record<Exclude<QrPanelState["kind"], "loading" | "ready">, string>> = {
  approved: "login.qrApproved",
  expired: "login.qrExpired",
  denied: "login.qrDenied",
  unavailable: "login.qrUnavailable",
};

async function openInBrowser(url: string): Promise<void> {
  const { openUrl } = await import("../shell/opener");
  await openUrl(url);
}

export function LoginScreen({ onLogin }: LoginScreenProps) {
  const { t } = useTranslation();
  const [error, setError] = useState("");
  const [busy, setBusy] = useState(false);
  const [restarts, setRestarts] = useState(0);
  const [qr, setQr] = useState<QrPanelState>({ kind: "loading" });
  // A second press before the first re-render must not start a second sign-in.
  const busyNow = useRef(false);
  const onLoginNow = useRef(onLogin);

  useEffect(() => {
    onLoginNow.current = onLogin;
  }, [onLogin]);

  const leaveBusy = (): void => {
    busyNow.current = false;
    setBusy(false);
  };

  useEffect(
    () =>
      runQrPanel({
        onState: setQr,
        onApproved: async (result) => {
          await storeLogin(result);
          if (result.user !== null) onLoginNow.current(result.user);
        },
      }),
    [restarts],
  );

  useEffect(
    () =>
      startLoginCallbackIntake({
        onLogin: (user) => onLoginNow.current(user),
        onError: setError,
        onSettled: leaveBusy,
      }),
    [],
  );

  const start = async (): Promise<void> => {
    if (busyNow.current) return;
    busyNow.current = true;
    setError("");
    setBusy(true);
    try {
      await openInBrowser(await beginBrowserLogin());
    } catch (failure) {
      console.error("Dorvask login start error:", failure);
      setError(failure instanceof Error && failure.message !== "" ? failure.message : t("login.dorvaskLoginFailed"));
      leaveBusy();
      void cancelBrowserLogin();
    }
  };

  const cancel = (): void => {
    void cancelBrowserLogin();
    leaveBusy();
  };

  return (
    <div className="login-container">
      <div className="login-box">
        <div className="login-title">Halvoren</div>
        <div className="login-subtitle">{t("login.subtitle")}</div>
        {busy ? (
          <>
            <button type="button" className="login-button login-cancel" onClick={cancel}>
              {t("login.cancelDorvaskLogin")}
            </button>
            <div className="login-hint">{t("login.dorvaskLoginHint")}</div>
          </>
        ) : (
          <button type="button" className="login-button" onClick={() => void start()}>
            {t("login.login")}
          </button>
        )}
        {error !== "" && <div className="login-error">{error}</div>}
        <div className="login-divider">{t("login.or")}</div>
        <div className="login-qr">
          <div className="login-qr-title">{t("login.qrTitle")}</div>
          <div className="login-qr-box">
            {qr.kind === "ready" ? (
              <img src={qr.image} alt="QR" width={180} height={180} />
            ) : qr.kind === "loading" ? (
              <div className="login-qr-placeholder" />
            ) : null}
            {qr.kind !== "loading" && qr.kind !== "ready" && (
              <div className="login-qr-overlay">
                <span>{t(OVERLAY_TEXT[qr.kind])}</span>
                {(qr.kind === "expired" || qr.kind === "denied") && (
                  <button type="button" className="login-qr-refresh" onClick={() => setRestarts((n) => n + 1)}>
                    {t("login.qrRefresh")}
                  </button>
                )}
              </div>
            )}
          </div>
          <div className="login-qr-hint">{t("login.qrHint")}</div>
        </div>
      </div>
    </div>
  );
}
