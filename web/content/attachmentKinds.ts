// How an attachment is drawn: a picture, a video, or else a file row.
import type { Attachment } from "../server/records";

export function isImageAttachment(attachment: Attachment): boolean {
  return attachment.type === "image" || attachment.mime_type.startsWith("image/");
}

export function isVideoAttachment(attachment: Attachment): boolean {
  return attachment.type === "video" || attachment.mime_type.startsWith("video/");
}
