// Shown over the chat area while files from the desktop hover over the window.
import { useTranslation } from "react-i18next";

import "./FileDropOverlay.css";

export function FileDropOverlay() {
  const { t } = useTranslation();
  return (
    <div className="drop-overlay" aria-live="polite">
      <svg className="drop-overlay-icon" viewBox="0 0 24 24" width="48" height="48" aria-hidden="true">
        <path
          d="M12 16V4m0 0-5 5m5-5 5 5M4 16v3a1 1 0 0 0 1 1h14a1 1 0 0 0 1-1v-3"
          fill="none"
          stroke="currentColor"
          strokeWidth="2"
          strokeLinecap="round"
          strokeLinejoin="round"
        />
      </svg>
      <span>{t("chatArea.dropToSend")}</span>
    </div>
  );
}
