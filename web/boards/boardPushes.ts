// What a board push means for an open pane: whether to reload the list,
// drop or refresh the open article, leave the detail view, and where to
// scroll. Pure, so that every case is one row of a table.
import type { PushFrame } from "../server/rpcCatalogue";
import type { BoardViewMode, DetailScrollRequest } from "./types";

/** A reader this close to the end of the article (px) follows a new comment there. */
export const FOLLOW_DISTANCE = 120;

export interface BoardPushContext {
  boardId: string;
  openArticleId: string | null;
  viewMode: BoardViewMode;
  /** The detail view's distance from the bottom of its scroll area (px); null when none is shown. */
  distanceFromBottom: number | null;
  /** True (and forgotten) when the push is the echo of the pane's own update or delete. */
  takeOwnEcho(articleId: string): boolean;
}

export interface BoardPushEffect {
  reloadList: boolean;
  /** The open article was deleted: forget it. */
  dropOpenArticle: boolean;
  /** ...and, when the detail view showed it, go back to the list. */
  leaveDetail: boolean;
  refreshOpenArticle: boolean;
  scroll: DetailScrollRequest | null;
}

const NOTHING: BoardPushEffect = {
  reloadList: false,
  dropOpenArticle: false,
  leaveDetail: false,
  refreshOpenArticle: false,
  scroll: null,
};

function textField(payload: unknown, name: string): string {
  if (typeof payload !== "object" || payload === null) return "";
  const value = (payload as Record<string, unknown>)[name];
  return typeof value === "string" ? value : "";
}

export function boardPushEffect(push: Pick<PushFrame, "type" | "payload">, context: BoardPushContext): BoardPushEffect {
  const type: string = push.type;
  if (!type.startsWith("board.")) return NOTHING;
  if (textField(push.payload, "board_id") !== context.boardId) return NOTHING;
  const articleId = textField(push.payload, "article_id");
  if (articleId !== "" && context.takeOwnEcho(articleId)) return NOTHING;

  const isOpen = articleId !== "" && articleId === context.openArticleId;
  if (type === "board.article.created" || type === "board.article.updated" || type === "board.article.deleted") {
    const deleted = type === "board.article.deleted" && isOpen;
    return {
      ...NOTHING,
      reloadList: true,
      dropOpenArticle: deleted,
      leaveDetail: deleted && context.viewMode === "detail",
      refreshOpenArticle: type === "board.article.updated" && isOpen,
    };
  }

  // A comment (or any other news of an article): its count changes in the list.
  const shown = isOpen && context.viewMode === "detail";
  if (!shown) return { ...NOTHING, reloadList: true };
  const following =
    type === "board.comment.created" &&
    context.distanceFromBottom !== null &&
    context.distanceFromBottom <= FOLLOW_DISTANCE;
  const commentId = textField(push.payload, "comment_id");
  const scroll: DetailScrollRequest | null = following ? (commentId !== "" ? { commentId } : { bottom: true }) : null;
  return { ...NOTHING, reloadList: true, refreshOpenArticle: true, scroll };
}
