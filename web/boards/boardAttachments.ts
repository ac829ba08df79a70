// Attachments of articles and comments as the user edits them: the limits
// when files are added, the items made from what the server holds, and the
// list sent back.
import type { ArticleAttachmentWrite } from "../server/featureRecords";
import { boardThumbnailUrl } from "./boardDisplay";
import type { Article, ArticleAttachment, Comment, EditableAttachment } from "./types";
import type { BoardUpload } from "./uploadBoardFile";

export const MAX_BOARD_IMAGES = 10;
export const MAX_BOARD_FILES = 5;

const PREVIEW_SIZE = 200;
const OCTET_STREAM = "application/octet-stream";

/** A stored address without its query (a signature is never stored back). */
export function withoutQuery(url: string): string {
  const mark = url.indexOf("?");
  return mark < 0 ? url : url.slice(0, mark);
}

export function countAttachments(items: readonly EditableAttachment[]): { images: number; files: number } {
  const images = items.filter((item) => item.isImage).length;
  return { images, files: items.length - images };
}

/** The old items followed by the files the limits accept; refused files are dropped. */
export function addBoardAttachments(
  items: readonly EditableAttachment[],
  files: readonly File[],
): EditableAttachment[] {
  let { images, files: others } = countAttachments(items);
  const added: EditableAttachment[] = [];
  for (const file of files) {
    const isImage = file.type.startsWith("image/");
    if (isImage ? images >= MAX_BOARD_IMAGES : others >= MAX_BOARD_FILES) continue;
    if (isImage) images += 1;
    else others += 1;
    added.push({ file, name: file.name, mime: file.type, size: file.size, isImage });
  }
  return [...items, ...added];
}

function storedAttachmentItem(attachment: ArticleAttachment): EditableAttachment {
  const mime = attachment.mime_type === "" ? OCTET_STREAM : attachment.mime_type;
  const isImage = attachment.type === "image" || (attachment.type === "" && mime.startsWith("image/"));
  const item: EditableAttachment = {
    uploaded: withoutQuery(attachment.original_url),
    name: attachment.filename === "" ? "file" : attachment.filename,
    mime,
    size: Number.isFinite(attachment.size) ? attachment.size : 0,
    isImage,
    width: attachment.width,
    height: attachment.height,
  };
  if (isImage) item.previewUrl = boardThumbnailUrl(attachment.original_url, PREVIEW_SIZE);
  if (attachment.thumbnail_url !== "") item.thumbnailPath = withoutQuery(attachment.thumbnail_url);
  return item;
}

/** The stored attachments of a comment or an article as editable items. */
export function editableCommentAttachments(owner: Comment | Article): EditableAttachment[] {
  if (owner.attachments.length > 0) {
    return owner.attachments.filter((attachment) => attachment.original_url !== "").map(storedAttachmentItem);
  }
  // Older comments kept a single picture in their own fields.
  if ("image_url" in owner && owner.image_url !== "") {
    const item: EditableAttachment = {
      uploaded: withoutQuery(owner.image_url),
      previewUrl: boardThumbnailUrl(owner.image_url, PREVIEW_SIZE),
      name: "image",
      mime: "image/jpeg",
      size: 0,
      isImage: true,
    };
    if (owner.image_width !== undefined) item.width = owner.image_width;
    if (owner.image_height !== undefined) item.height = owner.image_height;
    return [item];
  }
  return [];
}

function pixels(value: number | undefined): number {
  return value !== undefined && Number.isFinite(value) && value > 0 ? value : 0;
}

function sentAttachment(item: EditableAttachment, url: string): ArticleAttachmentWrite {
  const sent: ArticleAttachmentWrite = {
    url: withoutQuery(url),
    type: item.isImage ? "image" : "document",
    filename: item.name,
    size: item.size,
    mime_type: item.mime === "" ? OCTET_STREAM : item.mime,
    width: pixels(item.width),
    height: pixels(item.height),
  };
  if (item.thumbnailPath !== undefined && item.thumbnailPath !== "") {
    sent.thumbnail_url = withoutQuery(item.thumbnailPath);
  }
  return sent;
}

/**
 * Uploads the items not uploaded yet, in order, writing each result onto
 * its item (a failed save uploads nothing twice), and answers the list to
 * send.
 */
export async function buildSentAttachments(
  items: EditableAttachment[],
  upload: (file: File) => Promise<BoardUpload>,
): Promise<ArticleAttachmentWrite[]> {
  const sent: ArticleAttachmentWrite[] = [];
  for (const item of items) {
    if (item.uploaded === undefined || item.uploaded === "") {
      if (item.file === undefined) continue;
      const result = await upload(item.file);
      item.uploaded = withoutQuery(result.path);
      if (result.width !== undefined) item.width = result.width;
      if (result.height !== undefined) item.height = result.height;
      if (result.thumbnailPath !== undefined) item.thumbnailPath = result.thumbnailPath;
    }
    sent.push(sentAttachment(item, item.uploaded));
  }
  return sent;
}
