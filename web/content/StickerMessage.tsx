// A received or sent sticker: its picture in a fixed box, without a bubble.
import type { Message } from "../server/records";

export interface StickerMessageProps {
  msg: Message;
  /** Opens the gallery at the message's first attachment (only called when it has one). */
  onOpenGallery?: (attachmentId: string) => void;
}

export function StickerMessage({ msg }: StickerMessageProps) {
  return <div className="sticker-message">{msg.content}</div>;
}
