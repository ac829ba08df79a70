// A file attachment as a compact row: the extension's icon, the name and
// size, and a save button. The row opens the file's information when the
// caller offers it.
import { TrayArrowDown } from "@phosphor-icons/react";
import { useEffect, useRef, useState, type MouseEvent } from "react";
import { useTranslation } from "react-i18next";

import { DragOutHost } from "../media";
import type { Attachment } from "../server/records";
import { extensionColour, extensionLabel, fileIconText, formatAttachmentSize } from "./attachmentFormat";
import { saveAttachment, shellSaveDeps, type AttachmentSaveDeps } from "./attachmentSave";

export interface AttachmentFileRowProps {
  attachment: Attachment;
  onFileClick?: () => void;
  dragEnabled?: boolean;
  /** Test seam: the dialog, fetch, write and reveal of a save. */
  saveDeps?: AttachmentSaveDeps;
}

export function AttachmentFileRow({
  attachment,
  onFileClick,
  dragEnabled = false,
  saveDeps = shellSaveDeps,
}: AttachmentFileRowProps) {
  const { t } = useTranslation();
  const [saving, setSaving] = useState(false);
  const savingNow = useRef(false);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const label = extensionLabel(attachment.filename);
  const name = attachment.filename === "" ? t("common.file") : attachment.filename;
  const meta = saving ? t("common.saving") : formatAttachmentSize(attachment.size);

  const save = (event: MouseEvent) => {
    event.stopPropagation();
    if (savingNow.current) return;
    savingNow.current = true;
    setSaving(true);
    void saveAttachment(attachment, t("common.saveFile"), saveDeps).finally(() => {
      savingNow.current = false;
      // A row that went away during the save has nothing left to update.
      if (mounted.current) setSaving(false);
    });
  };

  return (
    <DragOutHost
      compact
      className="attachment-file"
      attachment={attachment}
      enabled={dragEnabled}
      title={onFileClick === undefined ? undefined : t("fileInfo.title")}
      style={onFileClick === undefined ? { cursor: "default" } : undefined}
      onClick={onFileClick}
    >
      <span className="attachment-file-icon" data-ext={label} style={{ background: extensionColour(label) }}>
        {saving ? "⏳" : fileIconText(label)}
      </span>
      <span className="attachment-file-info">
        <span className="attachment-file-name">{name}</span>
        {meta !== "" && <span className="attachment-file-meta">{meta}</span>}
      </span>
      <button
        type="button"
        className="attachment-file-action"
        title={t("common.saveFile")}
        aria-label={t("common.saveFile")}
        disabled={saving}
        onClick={save}
      >
        <TrayArrowDown size={18} weight="bold" aria-hidden />
      </button>
    </DragOutHost>
  );
}
