// The photo's context menu: copy the photo as PNG, or save it. It sits at
// the pointer; any click elsewhere or any scroll closes it.
import { useEffect } from "react";
import { useTranslation } from "react-i18next";

import type { Point } from "./galleryZoom";
import "./GalleryContextMenu.css";

export interface GalleryContextMenuProps {
  /** In page coordinates (the pointer divided by the page zoom). */
  position: Point;
  actionsAllowed: boolean;
  copied: boolean;
  onCopy: () => void;
  onDownload: () => void;
  onDismiss: () => void;
}

export function GalleryContextMenu({
  position,
  actionsAllowed,
  copied,
  onCopy,
  onDownload,
  onDismiss,
}: GalleryContextMenuProps) {
  const { t } = useTranslation();
  useEffect(() => {
    document.addEventListener("click", onDismiss);
    // Capture: a scroll of any element, which does not bubble.
    document.addEventListener("scroll", onDismiss, true);
    document.addEventListener("wheel", onDismiss, { passive: true });
    return () => {
      document.removeEventListener("click", onDismiss);
      document.removeEventListener("scroll", onDismiss, true);
      document.removeEventListener("wheel", onDismiss);
    };
  }, [onDismiss]);
  return (
    <div
      className="gallery-context-menu"
      role="menu"
      style={{ left: position.x, top: position.y }}
      onClick={(event) => event.stopPropagation()}
      onContextMenu={(event) => event.preventDefault()}
    >
      <button
        type="button"
        role="menuitem"
        disabled={!actionsAllowed}
        onClick={() => {
          onDismiss();
          onCopy();
        }}
      >
        {copied ? t("mediaGallery.copied") : t("mediaGallery.copyImage")}
      </button>
      <button
        type="button"
        role="menuitem"
        disabled={!actionsAllowed}
        onClick={() => {
          onDismiss();
          onDownload();
        }}
      >
        {t("common.download")}
      </button>
    </div>
  );
}
