// The toolbar at the bottom of the gallery: rotation for photos, and
// Download, which after a save of this item becomes the show-in-folder
// button for the saved file.
import { ArrowClockwise, ArrowCounterClockwise, DownloadSimple, FolderOpen } from "@phosphor-icons/react";
import { useTranslation } from "react-i18next";

import { revealLabelKey } from "./openCache";
import "./GalleryToolbar.css";

export interface GalleryToolbarProps {
  isPhoto: boolean;
  actionsAllowed: boolean;
  saving: boolean;
  /** The file this item was saved to, when it was. */
  savedPath: string | null;
  onRotate: (degrees: number) => void;
  onDownload: () => void;
  onReveal: (path: string) => void;
}

export function GalleryToolbar({
  isPhoto,
  actionsAllowed,
  saving,
  savedPath,
  onRotate,
  onDownload,
  onReveal,
}: GalleryToolbarProps) {
  const { t } = useTranslation();
  const revealLabel = t(revealLabelKey());
  return (
    <div className="media-gallery-toolbar" onClick={(event) => event.stopPropagation()}>
      {isPhoto && (
        <>
          <button
            type="button"
            className="media-gallery-tool"
            title={t("mediaGallery.rotateLeft")}
            aria-label={t("mediaGallery.rotateLeft")}
            disabled={!actionsAllowed}
            onClick={() => onRotate(-90)}
          >
            <ArrowCounterClockwise size={18} />
          </button>
          <button
            type="button"
            className="media-gallery-tool"
            title={t("mediaGallery.rotateRight")}
            aria-label={t("mediaGallery.rotateRight")}
            disabled={!actionsAllowed}
            onClick={() => onRotate(90)}
          >
            <ArrowClockwise size={18} />
          </button>
        </>
      )}
      {savedPath !== null ? (
        <button
          type="button"
          className="media-gallery-tool labelled"
          title={revealLabel}
          onClick={() => onReveal(savedPath)}
        >
          <FolderOpen size={18} />
          <span>{revealLabel}</span>
        </button>
      ) : (
        <button
          type="button"
          className="media-gallery-tool labelled"
          title={t("common.download")}
          disabled={saving || !actionsAllowed}
          onClick={onDownload}
        >
          <DownloadSimple size={18} />
          <span>{saving ? t("common.saving") : t("common.download")}</span>
        </button>
      )}
    </div>
  );
}
