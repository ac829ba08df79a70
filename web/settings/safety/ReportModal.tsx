// Reporting a user or a message, with a reason and a detail.
import { useState } from "react";
import { useTranslation } from "react-i18next";

import { useApp } from "../../app";
import { REPORT_REASONS, reportReasonLabel, type ReportReason } from "./reportReasons";
import { SafetyDialog } from "./SafetyDialog";

export interface ReportModalProps {
  targetType: "message" | "user";
  targetId: string;
  onClose: () => void;
}

export function ReportModal({ targetType, targetId, onClose }: ReportModalProps) {
  const { t } = useTranslation();
  const app = useApp();
  const [reason, setReason] = useState<ReportReason>("spam");
  const [detail, setDetail] = useState("");
  const [sending, setSending] = useState(false);
  const [submitted, setSubmitted] = useState(false);

  const submit = async () => {
    setSending(true);
    try {
      await app.services.realtime.rpc("reportContent", {
        target_type: targetType,
        target_id: targetId,
        reason: reportReasonLabel(t, reason),
        detail,
      });
      setSubmitted(true);
    } catch (error) {
      // The form stays as it was for another try.
      console.error("Failed to send the report:", error);
    } finally {
      setSending(false);
    }
  };

  if (submitted) {
    return (
      <SafetyDialog
        className="report-modal"
        title={t("report.submitted")}
        onClose={onClose}
        footer={
          <button type="button" className="modal-btn primary" onClick={onClose}>
            {t("common.confirm")}
          </button>
        }
      >
        <p>{t("report.submittedDesc")}</p>
      </SafetyDialog>
    );
  }

  return (
    <SafetyDialog
      className="report-modal"
      title={t("report.title")}
      onClose={onClose}
      footer={
        <>
          <button type="button" className="modal-btn cancel" disabled={sending} onClick={onClose}>
            {t("common.cancel")}
          </button>
          <button type="button" className="modal-btn danger" disabled={sending} onClick={() => void submit()}>
            {t("report.submit")}
          </button>
        </>
      }
    >
      <div className="report-reasons" role="radiogroup">
        {REPORT_REASONS.map((code) => (
          <label key={code} className="report-reason">
            <input
              type="radio"
              name="report-reason"
              value={code}
              checked={reason === code}
              onChange={() => setReason(code)}
            />
            <span>{reportReasonLabel(t, code)}</span>
          </label>
        ))}
      </div>
      <textarea
        className="safety-textarea resizable report-detail"
        rows={3}
        value={detail}
        placeholder={t("report.detailPlaceholder")}
        onChange={(event) => setDetail(event.target.value)}
      />
      <p className="safety-note">{t("report.privacyNotice")}</p>
    </SafetyDialog>
  );
}
