// Verifying a phone number on the public web site in the desktop's
// browser, with a help form for people who get stuck.
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";

import { useApp } from "../../app";
import { webSiteUrl } from "../../server/serverConfig";
import { useStoreValue } from "../../widgets/createStore";
import { openExternal } from "../openExternal";
import { useShellVersion } from "./appVersion";
import { PhoneHelpForm, type HelpDraft } from "./PhoneHelpForm";
import { HELP_LINK_DELAY_MS, helpLinkShown, verifyPageUrl } from "./phoneHelp";
import { SafetyDialog } from "./SafetyDialog";

export interface PhoneVerifyModalProps {
  onClose: () => void;
  /** The user already has a verified number. */
  changing: boolean;
  /** The public web site's origin; the build's own unless a test gives one. */
  siteUrl?: string;
  /** Opens a page in the system browser, answering whether it did. */
  openInBrowser?: (url: string) => Promise<boolean>;
}

export function PhoneVerifyModal({
  onClose,
  changing,
  siteUrl = webSiteUrl(),
  openInBrowser = openExternal,
}: PhoneVerifyModalProps) {
  const { t } = useTranslation();
  const app = useApp();
  const version = useShellVersion();
  const [fetching, setFetching] = useState(false);
  const [opened, setOpened] = useState(false);
  const [failed, setFailed] = useState(false);
  // Bumped at each opening, so that the wait for the help link starts over.
  const [openings, setOpenings] = useState(0);
  const [waitOver, setWaitOver] = useState(false);
  const [helpOpen, setHelpOpen] = useState(false);
  const [draft, setDraft] = useState<HelpDraft>({ reason: null, note: "" });

  useEffect(() => {
    if (openings === 0) return;
    const timer = setTimeout(() => setWaitOver(true), HELP_LINK_DELAY_MS);
    return () => clearTimeout(timer);
  }, [openings]);

  // The shell updates the user when the server reports the number
  // verified; the dialog has then done its work.
  const verifiedAt = useStoreValue(app.stores.session, (session) => session.user?.phone_verified_at ?? null);
  const verifiedAtOpening = useRef(verifiedAt);
  useEffect(() => {
    if (verifiedAt !== verifiedAtOpening.current) onClose();
  }, [verifiedAt, onClose]);

  const openPage = async () => {
    setFetching(true);
    try {
      const answer = await app.services.realtime.rpc("createPhoneVerifyTicket", {});
      const ticket = typeof answer.ticket === "string" ? answer.ticket : "";
      if (ticket === "") throw new Error("no ticket");
      // Shell windows refuse other origins, so the system browser is the only place for the page.
      if (!(await openInBrowser(verifyPageUrl(siteUrl, ticket)))) throw new Error("the browser could not be opened");
      setOpened(true);
      setFailed(false);
      setWaitOver(false);
      setOpenings((count) => count + 1);
    } catch (error) {
      console.error("Failed to open the verification page:", error);
      setFailed(true);
    } finally {
      setFetching(false);
    }
  };

  const closeHelp = () => setHelpOpen(false);

  return (
    <>
      <SafetyDialog
        className="phone-verify-modal"
        title={t(changing ? "phoneGate.changeNumber" : "phoneGate.title")}
        onClose={onClose}
        escapeCloses={!helpOpen}
        backdropCloses={!helpOpen}
        footer={
          <>
            <button type="button" className="modal-btn cancel" onClick={onClose}>
              {t("common.close")}
            </button>
            <button
              type="button"
              className="modal-btn primary phone-verify-open"
              disabled={fetching}
              onClick={() => void openPage()}
            >
              {t(opened ? "phoneGate.openAgain" : "phoneGate.verify")}
            </button>
          </>
        }
      >
        <p className="phone-gate-purpose">{t("phoneGate.purpose")}</p>
        {changing && <p className="phone-verify-hint">{t("phoneGate.changeHint")}</p>}
        <p className="phone-verify-hint">{t(opened ? "phoneGate.waiting" : "phoneGate.mobileHint")}</p>
        {failed && <p className="safety-error phone-verify-error">{t("phoneGate.openFailed")}</p>}
        {helpLinkShown({ opened, waitOver, failed }) && (
          <button type="button" className="phone-gate-help phone-verify-help-link" onClick={() => setHelpOpen(true)}>
            {t("phoneGate.helpLink")}
          </button>
        )}
      </SafetyDialog>
      {helpOpen && (
        <PhoneHelpForm opened={opened} version={version} draft={draft} onDraft={setDraft} onClose={closeHelp} />
      )}
    </>
  );
}
