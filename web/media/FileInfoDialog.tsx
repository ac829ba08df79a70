// A file's information, with the desktop actions on it: open with the
// default application, save under a chosen name, show in the file manager.
// Each action downloads into the open cache first; the dialog stays open
// afterwards, and a failure shows in its status line.
import { useRef, useState } from "react";
import { createPortal } from "react-dom";
import { useTranslation } from "react-i18next";

import { extensionColour, extensionLabel, fileIconText, formatAttachmentSize } from "../content";
import type { Attachment } from "../server/records";
import { closeOnBackdropPress } from "../widgets/backdrop";
import { useEscapeClose } from "../widgets/escapeStack";
import { fileInfoStatus, runFileAction, type FileAction, type FileActionState } from "./fileInfoActions";
import { revealLabelKey } from "./openCache";
import "./FileInfoDialog.css";

export { NoAppError } from "./fileInfoActions";

export interface FileInfoTarget {
  attachment: Attachment;
  senderName: string;
  createdAt: string;
}

export interface FileInfoDialogProps {
  target: FileInfoTarget;
  onClose: () => void;
}

/** The engine's short date (not the interface language's), "" for a time that does not parse. */
function shortDate(createdAt: string): string {
  const date = new Date(createdAt);
  return Number.isNaN(date.getTime()) ? "" : date.toLocaleDateString();
}

const IDLE: FileActionState = { action: null, progress: null, error: null };

export function FileInfoDialog({ target, onClose }: FileInfoDialogProps) {
  const { t } = useTranslation();
  const [state, setState] = useState<FileActionState>(IDLE);
  // Set at once on a click, so that a second click before the next render does nothing.
  const running = useRef(false);
  useEscapeClose(onClose);

  const { attachment } = target;
  const name = attachment.filename === "" ? t("common.file") : attachment.filename;
  const label = extensionLabel(name);
  const meta = [formatAttachmentSize(attachment.size), target.senderName, shortDate(target.createdAt)]
    .filter((part) => part !== "")
    .join(" · ");
  const status = fileInfoStatus(state);

  const run = (action: FileAction) => {
    if (running.current) return;
    running.current = true;
    setState({ action, progress: action === "save" ? null : 0, error: null });
    void runFileAction(action, attachment, {
      saveTitle: t("common.saveFile"),
      onProgress: (progress) => setState((current) => ({ ...current, progress })),
    }).then((error) => {
      running.current = false;
      setState({ action: null, progress: null, error });
    });
  };

  const busy = state.action !== null;
  return createPortal(
    <div className="modal-overlay" onMouseDown={closeOnBackdropPress(onClose)}>
      <div className="modal-content file-info-modal" role="dialog" aria-modal="true" aria-label={t("fileInfo.title")}>
        <div className="modal-header">
          <h3>{t("fileInfo.title")}</h3>
          <button
            type="button"
            className="modal-close"
            title={t("common.close")}
            aria-label={t("common.close")}
            onClick={onClose}
          >
            ×
          </button>
        </div>
        <div className="modal-body file-info-body">
          <div className="file-info-icon" data-ext={label} style={{ background: extensionColour(label) }}>
            {fileIconText(label)}
          </div>
          <div className="file-info-name">{name}</div>
          {meta !== "" && <div className="file-info-meta">{meta}</div>}
          <div className={status.error ? "file-info-status error" : "file-info-status"} aria-live="polite">
            {status.key === null ? "" : t(status.key, status.values)}
          </div>
        </div>
        <div className="modal-footer">
          <button type="button" className="modal-btn" disabled={busy} onClick={() => run("reveal")}>
            {t(revealLabelKey())}
          </button>
          <button type="button" className="modal-btn" disabled={busy} onClick={() => run("save")}>
            {t("common.save")}
          </button>
          <button type="button" className="modal-btn primary" disabled={busy} autoFocus onClick={() => run("open")}>
            {t("fileInfo.openWith")}
          </button>
        </div>
      </div>
    </div>,
    document.body,
  );
}
