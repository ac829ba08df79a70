// What each tab of the media browser lists, read from the loaded messages:
// the gallery's items, one file row per attachment, one link per message.
import { isWebAddress } from "../content";
import type { Attachment, Message } from "../server/records";
import { MediaUrl } from "../server/storage";
import { formatDateTime } from "../widgets/timeFormat";
import type { GalleryItem } from "./openGalleryWindow";

export function isGalleryMedia(attachment: Attachment): boolean {
  const { type, mime_type: mime } = attachment;
  return type === "image" || type === "video" || mime.startsWith("image/") || mime.startsWith("video/");
}

/** Every picture and video of the messages in order, with absolute URLs for the gallery's own page. */
export function galleryItemsOf(messages: readonly Message[], unknownSender: string): GalleryItem[] {
  return messages.flatMap((message) =>
    message.attachments.filter(isGalleryMedia).map((attachment) => ({
      attachment: {
        ...attachment,
        original_url: MediaUrl.toAbsolute(attachment.original_url),
        thumbnail_url: MediaUrl.toAbsolute(attachment.thumbnail_url),
      },
      messageId: message.id,
      senderName: nicknameOf(message) || unknownSender,
      time: formatDateTime(message.created_at),
    })),
  );
}

export interface AttachmentEntry {
  attachment: Attachment;
  message: Message;
}

/** One entry per attachment of every message, in order. */
export function attachmentEntriesOf(messages: readonly Message[]): AttachmentEntry[] {
  return messages.flatMap((message) => message.attachments.map((attachment) => ({ attachment, message })));
}

/** The sender's nickname, "" when the message has no sender. */
export function nicknameOf(message: Message): string {
  return message.sender?.nickname ?? "";
}

export interface LinkEntry {
  /** The address to open; null when it is not a web address (shown as text only). */
  href: string | null;
  title: string;
  url: string;
}

/** The link of a message: its preview's address, else its text. */
export function linkEntryOf(message: Message): LinkEntry {
  const preview = message.metadata?.link_preview;
  const url = preview !== undefined && preview.url !== "" ? preview.url : message.content;
  const title = preview !== undefined && preview.title !== "" ? preview.title : url;
  // A "javascript:" or "file:" address opened from a row would run in, or
  // reach out of, the program: only web addresses become links.
  return { href: isWebAddress(url.trim()) ? url.trim() : null, title, url };
}
