// A received or sent sticker: its picture in a fixed box, without a bubble.
import { useTranslation } from "react-i18next";

import type { Message } from "../server/records";
import { mediaUrlWithAuth } from "./mediaUrl";
import "./stickers.css";

export interface StickerMessageProps {
  msg: Message;
  /** Opens the gallery at the message's first attachment (only called when it has one). */
  onOpenGallery?: (attachmentId: string) => void;
}

export function StickerMessage({ msg, onOpenGallery }: StickerMessageProps) {
  const { t } = useTranslation();
  const first = msg.attachments[0];
  const open = first === undefined || onOpenGallery === undefined ? undefined : () => onOpenGallery(first.id);
  return (
    <div className={open === undefined ? "sticker-message" : "sticker-message clickable"} onClick={open}>
      <img src={mediaUrlWithAuth(stickerImagePath(msg))} alt={t("common.sticker")} loading="lazy" draggable={false} />
    </div>
  );
}

function stickerImagePath(msg: Message): string {
  const image = msg.metadata?.image_url;
  return typeof image === "string" ? image : "";
}
