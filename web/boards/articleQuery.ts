// The request for one page of a board's articles, from the pane's scope,
// author filter and search.
import type { GetBoardArticlesParams } from "../server/rpcCatalogue";
import type { BoardAuthorFilter, BoardScope } from "./types";

export const BOARD_PAGE_SIZE = 20;

export interface ArticleQuery {
  boardId: string;
  scope: BoardScope;
  authorFilter: BoardAuthorFilter;
  /** Trimmed. */
  search: string;
}

export function articlePageParams(query: ArticleQuery, offset: number): GetBoardArticlesParams {
  const base = { offset, limit: BOARD_PAGE_SIZE, board_id: query.boardId } as const;
  const scoped: GetBoardArticlesParams =
    query.scope.categoryId !== null
      ? { ...base, category_id: query.scope.categoryId }
      : query.scope.uncategorized
        ? { ...base, uncategorized: true }
        : { ...base };
  if (query.authorFilter.authorIds.length > 0) scoped.author_ids = [...query.authorFilter.authorIds];
  if (query.search !== "") scoped.search = query.search;
  return scoped;
}

/** A full page may have a next one; a short page is the last. */
export function pageHasMore(pageLength: number): boolean {
  return pageLength >= BOARD_PAGE_SIZE;
}
