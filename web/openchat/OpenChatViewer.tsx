// A photo of the room full screen; a press anywhere (or Escape) closes it.
import { useTranslation } from "react-i18next";

import { useApp } from "../app";
import { useEscapeClose } from "../widgets/escapeStack";
import { photoFullscreenSrc } from "./mediaUrls";

export interface OpenChatViewerProps {
  url: string;
  onClose: () => void;
}

export function OpenChatViewer({ url, onClose }: OpenChatViewerProps) {
  const { t } = useTranslation();
  const { storage } = useApp().services;
  useEscapeClose(onClose);
  const src = photoFullscreenSrc(url, storage);
  return (
    <div className="modal-overlay oc-viewer" onMouseDown={onClose}>
      {src === null ? <span className="oc-viewer-text">{t("openChat.photo")}</span> : <img src={src} alt="" />}
    </div>
  );
}
