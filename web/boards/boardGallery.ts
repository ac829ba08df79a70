// Opening the gallery window on the photos and videos of an article or a
// comment. Board attachments carry no id of their own, so each is named by
// its owner's id and its place in the owner's list.
import { openGalleryWindow, type GalleryItem } from "../media";
import type { Attachment } from "../server/records";
import { absoluteStorageUrl } from "./boardDisplay";
import { isMediaAttachment } from "./boardMedia";
import type { ArticleAttachment } from "./types";

type OpenGallery = (items: readonly GalleryItem[], index: number, title: string) => Promise<void>;

/** The id a board attachment has in the gallery and in the click that opens it. */
export function boardAttachmentId(ownerId: string, index: number): string {
  return `${ownerId}-${index}`;
}

function galleryAttachment(attachment: ArticleAttachment, id: string): Attachment {
  const shown: Attachment = {
    id,
    type: attachment.type,
    mime_type: attachment.mime_type,
    original_url: absoluteStorageUrl(attachment.original_url),
    thumbnail_url: absoluteStorageUrl(attachment.thumbnail_url),
    filename: attachment.filename,
    size: attachment.size,
  };
  if (attachment.width > 0) shown.width = attachment.width;
  if (attachment.height > 0) shown.height = attachment.height;
  return shown;
}

/** The gallery on the owner's photos and videos, at the clicked one (the first when it is not among them). */
export function openBoardGallery(
  attachments: readonly ArticleAttachment[],
  clickedId: string,
  ownerId: string,
  senderName: string,
  time: string,
  title: string,
  open: OpenGallery = openGalleryWindow,
): Promise<void> {
  const items: GalleryItem[] = [];
  let start = 0;
  attachments.forEach((attachment, index) => {
    if (!isMediaAttachment(attachment)) return;
    const id = boardAttachmentId(ownerId, index);
    if (id === clickedId) start = items.length;
    items.push({ attachment: galleryAttachment(attachment, id), messageId: ownerId, senderName, time });
  });
  return open(items, start, title);
}

/** The gallery on the one image of an older comment, kept in `image_url`. */
export function openSingleImageGallery(
  imagePath: string,
  commentId: string,
  senderName: string,
  time: string,
  title: string,
  open: OpenGallery = openGalleryWindow,
): Promise<void> {
  const attachment: Attachment = {
    id: `${commentId}-img`,
    type: "image",
    mime_type: "",
    original_url: absoluteStorageUrl(imagePath),
    thumbnail_url: "",
    filename: "",
    size: 0,
  };
  return open([{ attachment, messageId: commentId, senderName, time }], 0, title);
}
