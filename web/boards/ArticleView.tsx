// The open article in the detail column: its text and attachments, its
// comment threads, and the comment input below.
import { clsx } from "clsx";
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";

import { copyTextToClipboard } from "../conversation";
import { useFileDrop } from "../media";
import { ConfirmModal } from "../widgets/ConfirmModal";
import { PullToRefreshIndicator } from "../widgets/PullToRefreshIndicator";
import { formatDateTime } from "../widgets/timeFormat";
import { usePullToRefresh } from "../widgets/usePullToRefresh";
import { BoardAvatar } from "./BoardAvatar";
import { BoardComment } from "./BoardComment";
import { BoardFileLink } from "./BoardFileLink";
import { BoardMedia } from "./BoardMediaFrame";
import { addBoardAttachments } from "./boardAttachments";
import { formatBoardTime } from "./boardDisplay";
import { boardAttachmentId, openBoardGallery } from "./boardGallery";
import { isMediaAttachment } from "./boardMedia";
import { CommentInput } from "./CommentInput";
import { repliesOf, topLevelComments } from "./commentThreads";
import { readDroppedFiles } from "./pickBoardFiles";
import { refreshOpenArticle } from "./refreshOpenArticle";
import type { Article, BoardPaneApi, Comment, DetailScrollRequest } from "./types";
import { useCommentDraft } from "./useCommentDraft";
import "./ArticleView.css";

export interface ArticleViewProps {
  pane: BoardPaneApi;
}

/** How long the copied number stays marked (ms). */
const SEQ_COPIED_MS = 2000;
const ARTICLE_MEDIA_WIDTH = 1080;

type Confirming = { kind: "article" } | { kind: "comment"; comment: Comment } | null;

export function ArticleView({ pane }: ArticleViewProps) {
  const article = pane.openedArticle;
  if (article === null) return <div className="board-pane" />;
  // Opening an article (never a refresh) starts its view afresh: an empty
  // comment input, no copied mark.
  return <OpenArticleView key={pane.openSerial} pane={pane} article={article} />;
}

function applyScrollRequest(area: HTMLElement | null, request: DetailScrollRequest): void {
  if ("commentId" in request) {
    document
      .getElementById(`board-comment-${request.commentId}`)
      ?.scrollIntoView({ behavior: "smooth", block: "center" });
    return;
  }
  if (area === null) return;
  const toBottom = () => {
    area.scrollTop = area.scrollHeight;
  };
  // Once now, and once more after pictures laid out in the next frame.
  toBottom();
  requestAnimationFrame(toBottom);
}

function OpenArticleView({ pane, article }: { pane: BoardPaneApi; article: Article }) {
  const { t } = useTranslation();
  const latest = useRef(pane);
  useLayoutEffect(() => {
    latest.current = pane;
  });
  const current = useCallback(() => latest.current, []);
  const input = useCommentDraft();
  const [confirming, setConfirming] = useState<Confirming>(null);
  const [seqCopied, setSeqCopied] = useState(false);
  const copiedTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const [scrollArea, setScrollArea] = useState<HTMLDivElement | null>(null);

  const { detailScrollRef } = pane;
  const attachScrollArea = useCallback(
    (element: HTMLDivElement | null) => {
      detailScrollRef.current = element;
      setScrollArea(element);
    },
    [detailScrollRef],
  );

  const inDetail = pane.viewMode === "detail";
  const pull = usePullToRefresh(scrollArea, () => refreshOpenArticle(current), inDetail);

  const { setAttachments } = input;
  const onDroppedPaths = useCallback(
    (paths: string[]) => {
      void readDroppedFiles(paths, "댓글 첨부 드롭 실패:").then((files) => {
        if (files.length > 0) setAttachments((items) => addBoardAttachments(items, files));
      });
    },
    [setAttachments],
  );
  const dragOver = useFileDrop(onDroppedPaths, inDetail);

  // A scroll asked for (after a send, or by a push) waits for the article
  // it names to be drawn.
  useEffect(() => {
    if (scrollArea === null) return;
    const request = latest.current.takeDetailScrollRequest();
    if (request !== null) applyScrollRequest(scrollArea, request);
  }, [article, scrollArea]);

  useEffect(
    () => () => {
      if (copiedTimer.current !== null) clearTimeout(copiedTimer.current);
    },
    [],
  );

  const copySeq = () => {
    // Inside the click: a clipboard write after an await is refused.
    copyTextToClipboard(`#${article.seq}`);
    setSeqCopied(true);
    if (copiedTimer.current !== null) clearTimeout(copiedTimer.current);
    copiedTimer.current = setTimeout(() => {
      copiedTimer.current = null;
      setSeqCopied(false);
    }, SEQ_COPIED_MS);
  };

  const deleteArticle = async () => {
    const deleted = article.id;
    const neighbour = pane.neighbourOf(deleted);
    pane.echo.add(deleted);
    try {
      await pane.link.rpc("deleteBoardArticle", { article_id: deleted });
    } catch (error) {
      // No push will come for a delete that did not happen.
      pane.echo.cancel(deleted);
      console.error("Failed to delete board:", error);
      return;
    }
    const now = current();
    now.setArticles((articles) => articles.filter((entry) => entry.id !== deleted));
    now.setTotal((total) => Math.max(0, total - 1));
    if (now.openedArticle?.id !== deleted) return;
    if (neighbour !== null) {
      now.showRowOnce(neighbour.id);
      await now.openArticle(neighbour.id);
    } else {
      now.setOpenedArticle(null);
      now.setViewMode("list");
    }
  };

  const deleteComment = async (comment: Comment) => {
    try {
      await pane.link.rpc("deleteArticleComment", { comment_id: comment.id });
    } catch (error) {
      console.error("Failed to delete comment:", error);
      return;
    }
    await current().openArticle(article.id);
  };

  const confirm = () => {
    const asked = confirming;
    setConfirming(null);
    if (asked?.kind === "article") void deleteArticle();
    else if (asked?.kind === "comment") void deleteComment(asked.comment);
  };

  const userId = pane.currentUser.id;
  const manageable = pane.canManage || (article.author_id !== "" && article.author_id === userId);
  const authorName = article.author.nickname || t("common.unknown");
  const categoryName =
    article.category?.name || pane.categories.find((category) => category.id === article.category_id)?.name || "";
  const commentCount = article.comment_count > 0 ? article.comment_count : article.comments.length;
  const galleryTitle = t("chatArea.galleryWindowTitle");
  const openMedia = (index: number) => {
    openBoardGallery(
      article.attachments,
      boardAttachmentId(article.id, index),
      article.id,
      authorName,
      formatDateTime(article.created_at),
      galleryTitle,
    ).catch((error: unknown) => console.error("[Board] gallery failed to open:", error));
  };

  return (
    <div className="board-pane">
      <div className="board-pane-header">
        <h3>{t("board.post")}</h3>
        {manageable && (
          <div className="board-pane-actions">
            <button type="button" className="board-edit-btn" onClick={() => pane.openComposer(article)}>
              {t("common.edit")}
            </button>
            <button
              type="button"
              className="board-delete-btn danger"
              onClick={() => setConfirming({ kind: "article" })}
            >
              {t("common.delete")}
            </button>
          </div>
        )}
      </div>
      <div className={clsx("board-detail-body-col board-comment-dropzone", dragOver && "drag-over")}>
        <div className="board-detail-scroll" ref={attachScrollArea}>
          <PullToRefreshIndicator pull={pull.pull} refreshing={pull.refreshing} />
          <div className="board-detail-content">
            {categoryName !== "" && <span className="board-detail-category">{categoryName}</span>}
            <h2 className="board-detail-title">
              {article.seq > 0 && (
                <span className="board-seq-wrap">
                  <button
                    type="button"
                    className={clsx("board-seq-num board-seq-copy", seqCopied && "copied")}
                    title={seqCopied ? t("board.seqCopied") : t("board.copySeq")}
                    onClick={copySeq}
                  >
                    #{article.seq}
                  </button>
                  {seqCopied && (
                    <span className="board-seq-toast" role="status">
                      {t("board.seqCopiedToast")}
                    </span>
                  )}
                </span>
              )}
              {article.title}
            </h2>
            <div className="board-detail-meta">
              <BoardAvatar url={article.author.avatar_url} name={authorName} size={20} />
              <span className="board-detail-author">{authorName}</span>
              <span className="board-detail-time">{formatBoardTime(article.created_at)}</span>
            </div>
            <div className="board-detail-body">{article.content}</div>
            {article.attachments.length > 0 && (
              <div className="board-detail-attachments">
                {article.attachments.map((attachment, index) =>
                  isMediaAttachment(attachment) ? (
                    <BoardMedia
                      key={index}
                      attachment={attachment}
                      width={ARTICLE_MEDIA_WIDTH}
                      className="board-detail-media"
                      onOpen={() => openMedia(index)}
                    />
                  ) : (
                    <BoardFileLink key={index} attachment={attachment} />
                  ),
                )}
              </div>
            )}
          </div>
          <div className="board-comments-section">
            <h4 className="board-comments-heading">{t("board.commentCount", { count: commentCount })}</h4>
            {topLevelComments(article.comments).map((comment) => (
              <BoardComment
                key={comment.id}
                comment={comment}
                replies={repliesOf(article.comments, comment.id)}
                allComments={article.comments}
                currentUserId={userId}
                depth={0}
                onReply={input.reply}
                onEdit={input.edit}
                onDelete={(target) => setConfirming({ kind: "comment", comment: target })}
              />
            ))}
          </div>
        </div>
        <CommentInput pane={pane} articleId={article.id} draft={input} />
      </div>
      {confirming !== null && (
        <ConfirmModal
          danger
          confirmLabel={t("common.delete")}
          message={t(confirming.kind === "article" ? "board.deletePostConfirm" : "board.deleteCommentConfirm")}
          onConfirm={confirm}
          onClose={() => setConfirming(null)}
        />
      )}
    </div>
  );
}
