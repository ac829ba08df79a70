// The consent screen: the rules and the age check, before anything of open
// chat loads.
import { useState } from "react";
import { useTranslation } from "react-i18next";

import { OPEN_CHAT_DEFAULT_MIN_AGE } from "../server/featureRecords";
import { openChatStore } from "./store";

export interface OpenChatWelcomeProps {
  minAge: number | undefined;
  /** Shows a text the user must read (the agreement failed). */
  onNotice: (text: string) => void;
}

export function OpenChatWelcome({ minAge, onNotice }: OpenChatWelcomeProps) {
  const { t } = useTranslation();
  const [ticked, setTicked] = useState(false);
  const [busy, setBusy] = useState(false);

  const start = async () => {
    setBusy(true);
    try {
      await openChatStore.agree();
    } catch (error) {
      console.warn("[OpenChat] agree failed", error);
      onNotice(t("openChat.tryAgain"));
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="oc-welcome">
      <h2 className="oc-welcome-title">{t("openChat.welcomeTitle")}</h2>
      <p className="oc-welcome-subtitle">{t("openChat.welcomeSubtitle")}</p>
      <div className="oc-rules">
        <div className="oc-rules-title">{t("openChat.rulesTitle")}</div>
        <ul>
          <li>{t("openChat.rule1")}</li>
          <li>{t("openChat.rule2")}</li>
          <li>{t("openChat.rule3")}</li>
        </ul>
      </div>
      <label className="oc-age">
        <input type="checkbox" checked={ticked} onChange={(event) => setTicked(event.target.checked)} />
        <span>{t("openChat.ageConfirmFormat", { a: minAge ?? OPEN_CHAT_DEFAULT_MIN_AGE })}</span>
      </label>
      <button type="button" className="oc-start" disabled={!ticked || busy} onClick={() => void start()}>
        {t("openChat.start")}
      </button>
    </div>
  );
}
