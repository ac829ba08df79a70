// One comment with its replies below it, each reply one level deeper. The
// replies are drawn beside the comment, not inside it, so that the indent
// stops growing after two levels however deep a thread goes.
import { useTranslation } from "react-i18next";

import { formatDateTime } from "../widgets/timeFormat";
import { BoardAvatar } from "./BoardAvatar";
import { BoardFileLink } from "./BoardFileLink";
import { BoardMedia } from "./BoardMediaFrame";
import { boardDetailUrl, formatBoardTime } from "./boardDisplay";
import { boardAttachmentId, openBoardGallery, openSingleImageGallery } from "./boardGallery";
import { isMediaAttachment, isVideoAttachment } from "./boardMedia";
import { commentIndent, repliesOf } from "./commentThreads";
import type { Comment } from "./types";

export interface BoardCommentProps {
  comment: Comment;
  replies: readonly Comment[];
  allComments: readonly Comment[];
  currentUserId: string;
  depth: number;
  onReply: (comment: Comment) => void;
  onEdit: (comment: Comment) => void;
  onDelete: (comment: Comment) => void;
}

const COMMENT_MEDIA_WIDTH = 480;

function logGalleryFailure(error: unknown): void {
  console.error("[Board] gallery failed to open:", error);
}

export function BoardComment(props: BoardCommentProps) {
  const { comment, replies, allComments, currentUserId, depth, onReply, onEdit, onDelete } = props;
  const { t } = useTranslation();
  const authorName = comment.author.nickname || t("common.unknown");
  const own = comment.author_id !== "" && comment.author_id === currentUserId;
  const galleryTitle = t("chatArea.galleryWindowTitle");
  const time = formatDateTime(comment.created_at);

  const indexed = comment.attachments.map((attachment, index) => ({ attachment, index }));
  const media = indexed.filter(({ attachment }) => isMediaAttachment(attachment));
  const files = indexed.filter(({ attachment }) => !isMediaAttachment(attachment));
  const openMedia = (index: number) =>
    openBoardGallery(
      comment.attachments,
      boardAttachmentId(comment.id, index),
      comment.id,
      authorName,
      time,
      galleryTitle,
    ).catch(logGalleryFailure);

  return (
    <>
      <div id={`board-comment-${comment.id}`} className="board-comment" style={{ marginLeft: commentIndent(depth) }}>
        <div className="board-comment-header">
          <BoardAvatar url={comment.author.avatar_url} name={authorName} size={depth === 0 ? 20 : 18} />
          <span className="board-comment-author">{authorName}</span>
          <span className="board-comment-time">{formatBoardTime(comment.created_at)}</span>
        </div>
        <div className="board-comment-body">{comment.content}</div>
        {comment.attachments.length > 0 ? (
          <>
            {media.length > 0 && (
              <div className="board-comment-images">
                {media.map(({ attachment, index }) => (
                  <BoardMedia
                    key={index}
                    attachment={attachment}
                    width={COMMENT_MEDIA_WIDTH}
                    className={isVideoAttachment(attachment) ? "board-comment-video" : "board-comment-media"}
                    onOpen={() => void openMedia(index)}
                  />
                ))}
              </div>
            )}
            {files.map(({ attachment, index }) => (
              <BoardFileLink key={index} attachment={attachment} />
            ))}
          </>
        ) : (
          comment.image_url !== "" && (
            <img
              className="board-comment-image"
              src={boardDetailUrl(comment.image_url, COMMENT_MEDIA_WIDTH)}
              alt={t("board.commentImage")}
              style={{ cursor: "zoom-in" }}
              onClick={() =>
                void openSingleImageGallery(comment.image_url, comment.id, authorName, time, galleryTitle).catch(
                  logGalleryFailure,
                )
              }
            />
          )
        )}
        <div className="board-comment-actions">
          <button type="button" onClick={() => onReply(comment)}>
            {t("board.reply")}
          </button>
          {own && (
            <>
              <button type="button" onClick={() => onEdit(comment)}>
                {t("common.edit")}
              </button>
              <button type="button" className="danger" onClick={() => onDelete(comment)}>
                {t("common.delete")}
              </button>
            </>
          )}
        </div>
      </div>
      {replies.map((reply) => (
        <BoardComment
          key={reply.id}
          comment={reply}
          replies={repliesOf(allComments, reply.id)}
          allComments={allComments}
          currentUserId={currentUserId}
          depth={depth + 1}
          onReply={onReply}
          onEdit={onEdit}
          onDelete={onDelete}
        />
      ))}
    </>
  );
}
