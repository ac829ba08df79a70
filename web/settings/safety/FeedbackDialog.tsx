// Sending feedback from the about category.
import { useState } from "react";
import { useTranslation } from "react-i18next";

import { useApp } from "../../app";
import { ConfirmModal } from "../../widgets/ConfirmModal";
import { desktopVersion, useShellVersion } from "./appVersion";
import { SafetyDialog } from "./SafetyDialog";

export interface FeedbackDialogProps {
  onClose: () => void;
}

export const FEEDBACK_LIMIT = 5000;

export function FeedbackDialog({ onClose }: FeedbackDialogProps) {
  const { t } = useTranslation();
  const app = useApp();
  const version = useShellVersion();
  const [text, setText] = useState("");
  const [sending, setSending] = useState(false);
  const [notice, setNotice] = useState<"thanks" | "failed" | null>(null);
  const [open, setOpen] = useState(true);

  const content = text.trim();
  const closeUnlessSending = () => {
    if (!sending) onClose();
  };

  const send = async () => {
    if (sending || content === "") return;
    setSending(true);
    try {
      await app.services.realtime.rpc("submitFeedback", { content, app_version: desktopVersion(version, "") });
      setText("");
      setOpen(false);
      setNotice("thanks");
    } catch (error) {
      // The text stays for another try.
      console.error("Failed to send feedback:", error);
      setNotice("failed");
    } finally {
      setSending(false);
    }
  };

  return (
    <>
      {open && (
        <SafetyDialog
          className="feedback-modal"
          title={t("settings.sendFeedback")}
          onClose={closeUnlessSending}
          backdropCloses={!sending}
          closeButtonCloses={!sending}
          footer={
            <>
              <button type="button" className="modal-btn cancel" disabled={sending} onClick={closeUnlessSending}>
                {t("common.cancel")}
              </button>
              <button
                type="button"
                className="modal-btn primary"
                disabled={sending || content === ""}
                onClick={() => void send()}
              >
                {t(sending ? "common.sending" : "common.send")}
              </button>
            </>
          }
        >
          <p className="safety-note">{t("settings.feedbackHint")}</p>
          <textarea
            className="safety-textarea feedback-textarea"
            value={text}
            maxLength={FEEDBACK_LIMIT}
            placeholder={t("settings.feedbackPlaceholder")}
            autoFocus
            onChange={(event) => setText(event.target.value)}
          />
        </SafetyDialog>
      )}
      {notice !== null && (
        <ConfirmModal
          message={t(notice === "thanks" ? "settings.feedbackThanks" : "settings.feedbackFailed")}
          noCancel
          onConfirm={() => {}}
          onClose={() => {
            setNotice(null);
            if (!open) onClose();
          }}
        />
      )}
    </>
  );
}
