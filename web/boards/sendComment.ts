// Sending a comment: a new one (perhaps a reply) or an edit of the user's
// own. Attachments not uploaded yet are uploaded first, and each upload is
// remembered on its item, so a failed send retried uploads nothing twice.
import type { ArticleAttachmentWrite } from "../server/featureRecords";
import type { RpcParams } from "../server/rpcCatalogue";
import { buildSentAttachments } from "./boardAttachments";
import { uploadBoardFile, type BoardUpload } from "./uploadBoardFile";
import type { BoardRpc, Comment, EditableAttachment } from "./types";

export interface CommentDraft {
  text: string;
  replyTo: Comment | null;
  editing: Comment | null;
  attachments: EditableAttachment[];
}

export interface CommentImageFields {
  image_url?: string;
  image_width?: number;
  image_height?: number;
}

/** Simple readers show a comment's first image from these fields. */
export function commentImageFields(sent: readonly ArticleAttachmentWrite[]): CommentImageFields {
  const image = sent.find((attachment) => attachment.type === "image");
  if (image === undefined) return {};
  return { image_url: image.url, image_width: image.width || 0, image_height: image.height || 0 };
}

/** Whether there is anything to send: a text that is not blank, or an attachment. */
export function hasCommentContent(draft: Pick<CommentDraft, "text" | "attachments">): boolean {
  return draft.text.trim() !== "" || draft.attachments.length > 0;
}

export function newCommentParams(
  articleId: string,
  draft: Pick<CommentDraft, "text" | "replyTo">,
  sent: ArticleAttachmentWrite[],
): RpcParams<"createArticleComment"> {
  return {
    article_id: articleId,
    content: draft.text.trim(),
    ...(draft.replyTo !== null ? { parent_id: draft.replyTo.id } : {}),
    ...(sent.length > 0 ? { attachments: sent } : {}),
    ...commentImageFields(sent),
  };
}

/**
 * The edit of `editing`. A text cleared to nothing keeps the comment's
 * text; the attachments are always sent, as they replace the comment's.
 */
export function editedCommentParams(
  editing: Comment,
  text: string,
  sent: ArticleAttachmentWrite[],
): RpcParams<"updateArticleComment"> {
  const trimmed = text.trim();
  return {
    comment_id: editing.id,
    content: trimmed === "" ? editing.content : trimmed,
    attachments: sent,
    ...commentImageFields(sent),
  };
}

export interface CommentSendDeps {
  rpc: BoardRpc;
  upload?: (file: File) => Promise<BoardUpload>;
}

/** Sends the draft; answers the id of the comment to bring into view ("" when the server named none). Throws on failure. */
export async function sendComment(deps: CommentSendDeps, articleId: string, draft: CommentDraft): Promise<string> {
  const sent = await buildSentAttachments(draft.attachments, deps.upload ?? uploadBoardFile);
  if (draft.editing !== null) {
    await deps.rpc("updateArticleComment", editedCommentParams(draft.editing, draft.text, sent));
    return draft.editing.id;
  }
  const answer = await deps.rpc("createArticleComment", newCommentParams(articleId, draft, sent));
  const id = typeof answer === "object" && answer !== null ? answer.id : undefined;
  return typeof id === "string" ? id : "";
}
