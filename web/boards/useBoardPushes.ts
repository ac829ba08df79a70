// Board pushes while a pane is open: they keep the list and the open
// article current, skip the pane's own echoes, and follow new comments
// when the reader is at the end of the thread.
import { useEffect, useLayoutEffect, useRef } from "react";

import type { PushFrame } from "../server/rpcCatalogue";
import { boardPushEffect } from "./boardPushes";
import { refreshOpenArticle } from "./refreshOpenArticle";
import type { BoardPaneApi } from "./types";

function distanceFromBottom(pane: BoardPaneApi): number | null {
  const area = pane.viewMode === "detail" ? pane.detailScrollRef.current : null;
  if (area === null) return null;
  return area.scrollHeight - area.scrollTop - area.clientHeight;
}

/** Applies one push to the pane as it is now. */
export function applyBoardPush(push: PushFrame, current: () => BoardPaneApi): void {
  const pane = current();
  const effect = boardPushEffect(push, {
    boardId: pane.boardId,
    openArticleId: pane.openedArticle?.id ?? null,
    viewMode: pane.viewMode,
    distanceFromBottom: distanceFromBottom(pane),
    takeOwnEcho: (articleId) => pane.echo.take(articleId),
  });
  if (effect.scroll !== null) pane.requestDetailScroll(effect.scroll);
  if (effect.dropOpenArticle) pane.setOpenedArticle(null);
  if (effect.leaveDetail) pane.setViewMode("list");
  if (effect.refreshOpenArticle) void refreshOpenArticle(current);
  if (effect.reloadList) void pane.loadArticles(true);
}

export function useBoardPushes(pane: BoardPaneApi): void {
  const latest = useRef(pane);
  useLayoutEffect(() => {
    latest.current = pane;
  });
  const { link, boardId, viewMode } = pane;
  const openArticleId = pane.openedArticle?.id ?? null;
  // Renewed with the board, the open article and the view mode; each push
  // is read against the pane as it is when it arrives.
  useEffect(
    () => link.onPush((push) => applyBoardPush(push, () => latest.current)),
    [link, boardId, openArticleId, viewMode],
  );
}
