// The message the next send answers, above the composer's field.
import { useTranslation } from "react-i18next";

import type { Message } from "../server/records";
import { lineText } from "../widgets/textCut";

export interface ComposerReplyPreviewProps {
  target: Message;
  onClear: () => void;
}

export function ComposerReplyPreview({ target, onClear }: ComposerReplyPreviewProps) {
  const { t } = useTranslation();
  const sender = target.sender?.nickname ?? t("common.peerDeleted");
  const content =
    target.content !== ""
      ? lineText(target.content)
      : t(target.attachments.length > 0 ? "chatArea.photo" : "chatArea.message");
  return (
    <div className="input-reply-preview">
      <div className="input-reply-bar" />
      <div className="input-reply-body">
        <div className="input-reply-sender">{sender}</div>
        <div className="input-reply-content">{content}</div>
      </div>
      <button type="button" className="input-reply-close" aria-label={t("common.close")} onClick={onClear}>
        ×
      </button>
    </div>
  );
}
