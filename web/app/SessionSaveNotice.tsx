// Tells the signed-in user that this session could not be saved to the
// desktop's secret store (the keyring prompt was cancelled, the store refused
// or did not answer): it works for this run, the next start asks for a new
// sign-in. The retry tries the save again, keyring prompt included.
import { useSyncExternalStore } from "react";
import { useTranslation } from "react-i18next";
import { getTokenSaveState, subscribeTokenSaveState } from "../server/tokenSaving";
import { retryTokenSave } from "../server/tokens";
import "./SessionSaveNotice.css";

export function SessionSaveNotice() {
  const { t } = useTranslation();
  const state = useSyncExternalStore(subscribeTokenSaveState, getTokenSaveState);
  if (state !== "failed") return null;
  return (
    <div className="session-save-notice" role="alert">
      <span className="session-save-notice-text">{t("app.sessionNotSaved")}</span>
      <button type="button" className="session-save-notice-retry" onClick={() => void retryTokenSave()}>
        {t("common.retry")}
      </button>
    </div>
  );
}
