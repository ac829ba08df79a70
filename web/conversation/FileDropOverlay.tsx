// Shown over the chat area while files from the desktop hover over the window.
import { UploadSimple } from "@phosphor-icons/react";
import { useTranslation } from "react-i18next";

import "./FileDropOverlay.css";

export function FileDropOverlay() {
  const { t } = useTranslation();
  return (
    <div className="drop-overlay" aria-live="polite">
      <UploadSimple className="drop-overlay-icon" size={48} aria-hidden />
      <span>{t("chatArea.dropToSend")}</span>
    </div>
  );
}
