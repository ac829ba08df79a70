// One attachment of a message: a picture, a video's still or a file row.
import { useTranslation } from "react-i18next";

import type { Attachment } from "../server/records";

export interface AttachmentViewProps {
  attachment: Attachment;
  onMediaClick?: () => void;
  onFileClick?: () => void;
  dragEnabled?: boolean;
}

export function AttachmentView({ attachment, onMediaClick }: AttachmentViewProps) {
  const { t } = useTranslation();
  const name = attachment.filename === "" ? t("common.file") : attachment.filename;
  return onMediaClick === undefined ? (
    <div className="attachment-file-name">{name}</div>
  ) : (
    <button type="button" className="attachment-file-name attachment-media-open" onClick={onMediaClick}>
      {name}
    </button>
  );
}
