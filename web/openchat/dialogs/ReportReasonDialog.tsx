// Choosing why something is reported. "Other" asks for a written detail on
// a second page; every other reason is picked at once.
import { useState } from "react";
import { useTranslation } from "react-i18next";

import { OPEN_CHAT_REPORT_DETAIL_LIMIT } from "../limits";
import { CountedTextField } from "./CountedTextField";
import { OpenChatModal } from "./OpenChatModal";
import { OPEN_CHAT_REPORT_REASONS, OTHER_REPORT_REASON } from "./reportReasons";

export interface ReportReasonDialogProps {
  onClose: () => void;
  onPick: (reason: string, detail: string) => void;
}

export function ReportReasonDialog({ onClose, onPick }: ReportReasonDialogProps) {
  const { t } = useTranslation();
  const [writing, setWriting] = useState(false);
  const [detail, setDetail] = useState("");
  const trimmedDetail = detail.trim();

  if (writing) {
    const footer = (
      <>
        <button type="button" className="modal-btn cancel" onClick={() => setWriting(false)}>
          {t("common.back")}
        </button>
        <button
          type="button"
          className="modal-btn primary"
          disabled={trimmedDetail === ""}
          onClick={() => onPick(OTHER_REPORT_REASON, trimmedDetail)}
        >
          {t("openChat.reportSubmit")}
        </button>
      </>
    );
    return (
      <OpenChatModal title={t("openChat.reportTitle")} onClose={onClose} footer={footer} className="oc-report">
        <CountedTextField
          label={t("openChat.reportReasonOther")}
          value={detail}
          onChange={setDetail}
          limit={OPEN_CHAT_REPORT_DETAIL_LIMIT}
          placeholder={t("openChat.reportDetailPlaceholder")}
          multiline
          autoFocus
        />
      </OpenChatModal>
    );
  }

  return (
    <OpenChatModal
      title={t("openChat.reportTitle")}
      onClose={onClose}
      footer={<p className="oc-hint">{t("openChat.reportFooter")}</p>}
      className="oc-report"
    >
      <ul className="oc-menu-list">
        {OPEN_CHAT_REPORT_REASONS.map((reason) => (
          <li key={reason.code}>
            <button
              type="button"
              className="oc-menu-item"
              onClick={() => (reason.code === OTHER_REPORT_REASON ? setWriting(true) : onPick(reason.code, ""))}
            >
              {t(reason.textKey)}
            </button>
          </li>
        ))}
      </ul>
    </OpenChatModal>
  );
}
