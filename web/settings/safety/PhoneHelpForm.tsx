// The help form above the phone verification: a reason, a note, and the
// stage the user got to, sent to the team that looks into it.
import { useState } from "react";
import { useTranslation } from "react-i18next";

import { useApp } from "../../app";
import { desktopVersion } from "./appVersion";
import { availableHelpReasons, helpStage, PHONE_HELP_NOTE_LIMIT, type PhoneHelpCode } from "./phoneHelp";
import { ReasonList } from "./ReasonList";
import { SafetyDialog } from "./SafetyDialog";

/** What the form keeps between openings. */
export interface HelpDraft {
  reason: PhoneHelpCode | null;
  note: string;
}

export interface PhoneHelpFormProps {
  opened: boolean;
  version: string | null;
  draft: HelpDraft;
  onDraft: (draft: HelpDraft) => void;
  onClose: () => void;
}

export function PhoneHelpForm({ opened, version, draft, onDraft, onClose }: PhoneHelpFormProps) {
  const { t } = useTranslation();
  const app = useApp();
  // A fresh form each opening: an earlier sent or failed state is gone.
  const [state, setState] = useState<"editing" | "sending" | "sent" | "failed">("editing");
  const sending = state === "sending";
  const reasons = availableHelpReasons(opened);
  const reason = reasons.some((entry) => entry.code === draft.reason) ? draft.reason : null;

  const closeUnlessSending = () => {
    if (!sending) onClose();
  };

  const send = async () => {
    if (sending || reason === null) return;
    setState("sending");
    try {
      await app.services.realtime.rpc("submitPhoneVerifyFeedback", {
        reason,
        note: draft.note.trim(),
        stage: helpStage(opened),
        app_version: desktopVersion(version, "?"),
      });
      setState("sent");
    } catch (error) {
      // The reason and note stay for another try.
      console.error("Failed to send the verification help:", error);
      setState("failed");
    }
  };

  if (state === "sent") {
    return (
      <SafetyDialog
        className="phone-gate-help-modal"
        title={t("phoneGate.helpTitle")}
        onClose={onClose}
        stacked
        footer={
          <button type="button" className="modal-btn primary" onClick={onClose}>
            {t("common.done")}
          </button>
        }
      >
        <p className="phone-help-sent">{t("phoneGate.helpSent")}</p>
      </SafetyDialog>
    );
  }

  return (
    <SafetyDialog
      className="phone-gate-help-modal"
      title={t("phoneGate.helpTitle")}
      onClose={closeUnlessSending}
      closeButtonCloses={!sending}
      stacked
      footer={
        <>
          <button type="button" className="modal-btn cancel" disabled={sending} onClick={closeUnlessSending}>
            {t("common.cancel")}
          </button>
          <button
            type="button"
            className="modal-btn primary"
            disabled={sending || reason === null}
            onClick={() => void send()}
          >
            {t("phoneGate.helpSend")}
          </button>
        </>
      }
    >
      <ReasonList
        options={reasons.map(({ code, key }) => ({ code, label: t(key) }))}
        selected={reason}
        onSelect={(code) => onDraft({ ...draft, reason: code })}
        footer={
          state === "failed" ? (
            <span className="safety-error">{t("phoneGate.helpFailed")}</span>
          ) : (
            t("phoneGate.helpPrivacy")
          )
        }
      >
        <textarea
          className="safety-textarea phone-help-note"
          rows={3}
          maxLength={PHONE_HELP_NOTE_LIMIT}
          value={draft.note}
          placeholder={t("phoneGate.helpNoteHint")}
          onChange={(event) => onDraft({ ...draft, note: event.target.value })}
        />
      </ReasonList>
    </SafetyDialog>
  );
}
