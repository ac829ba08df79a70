// The bar shown instead of the field while a voice clip is recorded.
import { useTranslation } from "react-i18next";

import type { ComposerMedia } from "./composerMedia";

export function RecordingBar({ media }: { media: ComposerMedia }) {
  const { t } = useTranslation();
  return (
    <div className="recording-bar">
      <span className="recording-dot" aria-hidden="true" />
      <span className="recording-time">
        {t("chatArea.durationSeconds", { count: Math.floor(media.recordedSeconds) })}
      </span>
      <button type="button" className="recording-cancel" onClick={media.cancelVoiceRecording}>
        {t("common.cancel")}
      </button>
      <button type="button" className="recording-send" onClick={media.finishVoiceRecording}>
        {t("chatArea.send")}
      </button>
    </div>
  );
}
