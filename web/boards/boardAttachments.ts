// Attachments of articles and comments as the user edits them: the limits
// when files are added, the items made from what the server holds, and the
// list sent back.
import type { ArticleAttachmentWrite } from "../server/featureRecords";
import type { Article, Comment, EditableAttachment } from "./types";
import type { BoardUpload } from "./uploadBoardFile";

export const MAX_BOARD_IMAGES = 10;
export const MAX_BOARD_FILES = 5;

/** The old items followed by the files the limits accept; refused files are dropped. */
export function addBoardAttachments(
  items: readonly EditableAttachment[],
  files: readonly File[],
): EditableAttachment[] {
  void items;
  void files;
  throw new Error("not built yet");
}

/** The stored attachments of a comment or an article as editable items. */
export function editableCommentAttachments(owner: Comment | Article): EditableAttachment[] {
  void owner;
  throw new Error("not built yet");
}

/**
 * Uploads the items not uploaded yet, in order, writing each result onto
 * its item (a failed save uploads nothing twice), and answers the list to
 * send.
 */
export function buildSentAttachments(
  items: EditableAttachment[],
  upload: (file: File) => Promise<BoardUpload>,
): Promise<ArticleAttachmentWrite[]> {
  void items;
  void upload;
  return Promise.reject(new Error("not built yet"));
}
