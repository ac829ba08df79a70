// The look at the files about to be sent: remove some, add a caption, and
// choose originals. A picture or video known only by its local path is
// shown through the shell's loopback endpoint (the web view's media player
// refuses file: URLs); outside the shell it gets its file tile.
import { useEffect, useId, useMemo, useState, type KeyboardEvent } from "react";
import { useTranslation } from "react-i18next";

import { localFileUrl } from "../shell/localFile";
import { closeOnBackdropPress } from "../widgets/backdrop";
import { useDialogFocus } from "../widgets/dialogFocus";
import { useEscapeClose } from "../widgets/escapeStack";
import "../styles/dialogs.css";
import "./AttachPreviewDialog.css";
import { formatByteSize, kindOf, type FileItem } from "./uploadRules";

export interface AttachPreviewDialogProps {
  items: readonly FileItem[];
  /** False when the user may not send originals. */
  showOriginalToggle: boolean;
  onCancel: () => void;
  onSend: (items: FileItem[], caption: string, sendOriginal: boolean) => void;
}

/** The tile text of a file without a picture: its extension's first four characters, "?" without one. */
export function extensionTile(name: string): string {
  const dot = name.lastIndexOf(".");
  const extension = dot >= 0 ? name.slice(dot + 1) : "";
  return extension === "" ? "?" : extension.slice(0, 4).toUpperCase();
}

function Thumbnail({ item }: { item: FileItem }) {
  const kind = kindOf(item.type);
  const url = useMemo(
    () => (item.file !== undefined && kind !== "file" ? URL.createObjectURL(item.file) : null),
    [item.file, kind],
  );
  useEffect(() => () => (url === null ? undefined : URL.revokeObjectURL(url)), [url]);
  const onDisk = url === null && kind !== "file" && item.path !== undefined ? localFileUrl(item.path) : "";
  if (onDisk !== "" && kind === "image") return <img className="attach-preview-thumb" src={onDisk} alt="" />;
  if (onDisk !== "" && kind === "video") {
    return <video className="attach-preview-thumb" src={`${onDisk}#t=0.1`} muted preload="metadata" />;
  }
  if (url !== null && kind === "image") return <img className="attach-preview-thumb" src={url} alt="" />;
  if (url !== null && kind === "video") {
    return <video className="attach-preview-thumb" src={`${url}#t=0.1`} muted preload="metadata" />;
  }
  return <div className="attach-preview-thumb attach-preview-tile">{extensionTile(item.name)}</div>;
}

export function AttachPreviewDialog({ items, showOriginalToggle, onCancel, onSend }: AttachPreviewDialogProps) {
  const { t } = useTranslation();
  const [listed, setListed] = useState<FileItem[]>(() => [...items]);
  const [caption, setCaption] = useState("");
  const [sendOriginal, setSendOriginal] = useState(false);
  const focusBox = useDialogFocus();
  const titleId = useId();
  useEscapeClose(onCancel);

  const total = listed.reduce((sum, item) => sum + item.size, 0);
  const toggle = showOriginalToggle && listed.some((item) => kindOf(item.type) !== "file" && item.asFile !== true);
  const send = () => onSend(listed, caption.trim(), toggle && sendOriginal);
  const remove = (index: number) => {
    const rest = listed.filter((_, i) => i !== index);
    if (rest.length === 0) onCancel();
    else setListed(rest);
  };
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === "Enter" && (event.ctrlKey || event.metaKey)) {
      event.preventDefault();
      send();
    }
  };

  return (
    <div className="modal-overlay attach-preview-overlay" onMouseDown={closeOnBackdropPress(onCancel)}>
      <div
        ref={focusBox}
        className="modal-content attach-preview"
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        tabIndex={-1}
        onKeyDown={onKeyDown}
      >
        <div className="attach-preview-header">
          <h3 id={titleId}>{t("attachPreview.title", { count: listed.length })}</h3>
          <span className="attach-preview-total">{formatByteSize(total)}</span>
        </div>
        <ul className="attach-preview-list">
          {listed.map((item, index) => (
            <li className="attach-preview-item" key={`${item.path ?? ""}|${item.name}|${index}`}>
              <Thumbnail item={item} />
              <span className="attach-preview-name" title={item.name}>
                {item.name}
              </span>
              <span className="attach-preview-size">{formatByteSize(item.size)}</span>
              <button
                type="button"
                className="attach-preview-remove"
                aria-label={t("common.delete")}
                onClick={() => remove(index)}
              >
                ×
              </button>
            </li>
          ))}
        </ul>
        <textarea
          className="attach-preview-caption"
          rows={2}
          autoFocus
          value={caption}
          placeholder={t("attachPreview.captionPlaceholder")}
          onChange={(event) => setCaption(event.target.value)}
        />
        {toggle && (
          <label className="attach-preview-original">
            <input type="checkbox" checked={sendOriginal} onChange={(event) => setSendOriginal(event.target.checked)} />
            {t("attachPreview.sendOriginal")}
          </label>
        )}
        <div className="attach-preview-buttons">
          <button type="button" className="modal-btn cancel attach-preview-cancel" onClick={onCancel}>
            {t("common.cancel")}
          </button>
          <button type="button" className="modal-btn primary attach-preview-send" onClick={send}>
            {t("chatArea.send")}
          </button>
        </div>
      </div>
    </div>
  );
}
