// The state of one board's pane and the operations its columns share: the
// loaded pages and their filters, the open article, the composer target,
// the echo set of the pane's own actions. The list column gets a few more
// controls (search text, scope and filter changes) beside the shared API.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";

import { normalizeArticle, normalizeBoardCategory } from "../server/featureRecords";
import { objectOrEmpty, readList, readNumber } from "../server/jsonRead";
import type { User } from "../server/records";
import { articleNeighbour } from "./articleNeighbour";
import { articlePageParams, pageHasMore, type ArticleQuery } from "./articleQuery";
import { readStoredAuthorFilter, readStoredScope, writeStoredAuthorFilter, writeStoredScope } from "./boardStored";
import { createOwnActionEcho } from "./ownActionEcho";
import { showRowOnce as scrollRowIntoList } from "./showRowOnce";
import type {
  Article,
  BoardAuthorFilter,
  BoardCategory,
  BoardLink,
  BoardPaneApi,
  BoardScope,
  BoardViewMode,
  DetailScrollRequest,
} from "./types";

export const SEARCH_DEBOUNCE_MS = 300;

export interface BoardArticlePaneInput {
  currentUser: User;
  boardId: string;
  categoryVersion: number;
  canManage: boolean;
  isSelfChannel: boolean;
  link: BoardLink;
}

/** What only the list column uses. */
export interface BoardListControls {
  loading: boolean;
  hasMore: boolean;
  /** The last next-page load failed; paging by scrolling waits for a load that succeeds. */
  nextPageFailed: boolean;
  searchText: string;
  setSearchText: (text: string) => void;
  chooseCategory: (categoryId: string) => void;
  /** Back to all or uncategorised, whichever was set. */
  dropCategory: () => void;
  chooseScope: (uncategorized: boolean) => void;
  setAuthorFilter: (filter: BoardAuthorFilter) => void;
  /** The scrolling list element, for paging, pull to refresh and showing rows. */
  listElement: HTMLElement | null;
  setListElement: (element: HTMLElement | null) => void;
  /** Raised by every openComposer, so a second "Write" starts from empty fields. */
  composerSerial: number;
}

export interface BoardArticlePaneModel {
  pane: BoardPaneApi;
  list: BoardListControls;
}

function sameScope(a: BoardScope, b: BoardScope): boolean {
  return a.categoryId === b.categoryId && a.uncategorized === b.uncategorized;
}

function sameFilter(a: BoardAuthorFilter, b: BoardAuthorFilter): boolean {
  return a.authorIds.length === b.authorIds.length && a.authorIds.every((id, index) => b.authorIds[index] === id);
}

/** A later page may repeat articles that moved down meanwhile; the list keeps each once. */
function appendPage(articles: readonly Article[], page: readonly Article[]): Article[] {
  const loaded = new Set(articles.map((article) => article.id));
  return [...articles, ...page.filter((article) => !loaded.has(article.id))];
}

export function useBoardArticlePane(input: BoardArticlePaneInput): BoardArticlePaneModel {
  const { currentUser, boardId, categoryVersion, canManage, isSelfChannel, link } = input;

  const [viewMode, setViewModeState] = useState<BoardViewMode>("list");
  const [articles, setArticlesState] = useState<Article[]>([]);
  const [total, setTotalState] = useState(0);
  const [hasMore, setHasMore] = useState(true);
  const [loading, setLoading] = useState(false);
  const [nextPageFailed, setNextPageFailed] = useState(false);
  const [categories, setCategories] = useState<BoardCategory[]>([]);
  const [scope, setScopeState] = useState<BoardScope>(() => readStoredScope(boardId));
  const [authorFilter, setAuthorFilterState] = useState<BoardAuthorFilter>(() =>
    readStoredAuthorFilter(boardId, currentUser.id),
  );
  const [searchText, setSearchText] = useState("");
  const [debouncedSearch, setDebouncedSearch] = useState("");
  const [openedArticle, setOpenedArticleState] = useState<Article | null>(null);
  const [openSerial, setOpenSerial] = useState(0);
  const [composerTarget, setComposerTarget] = useState<Article | null>(null);
  const [composerSerial, setComposerSerial] = useState(0);
  const [listElement, setListElement] = useState<HTMLElement | null>(null);
  const [echo] = useState(createOwnActionEcho);

  // The operations are stable and read the newest state from here; every
  // write goes through the commit functions below, which keep both in step.
  const articlesRef = useRef(articles);
  const queryRef = useRef<ArticleQuery>({ boardId, scope, authorFilter, search: debouncedSearch });
  const viewModeRef = useRef(viewMode);
  const openedRef = useRef(openedArticle);
  const pageRequest = useRef(0);
  const openRequest = useRef(0);
  const listRef = useRef<HTMLElement | null>(null);
  const stopShowingRow = useRef<(() => void) | null>(null);
  const detailScrollRef = useRef<HTMLDivElement | null>(null);
  const detailScrollRequest = useRef<DetailScrollRequest | null>(null);
  const linkRef = useRef(link);
  useLayoutEffect(() => {
    linkRef.current = link;
  });

  const commitArticles = useCallback((next: Article[]) => {
    articlesRef.current = next;
    setArticlesState(next);
  }, []);
  const setArticles = useCallback(
    (update: (current: Article[]) => Article[]) => commitArticles(update(articlesRef.current)),
    [commitArticles],
  );
  const setTotal = useCallback((update: (current: number) => number) => setTotalState(update), []);
  const setViewMode = useCallback((mode: BoardViewMode) => {
    viewModeRef.current = mode;
    setViewModeState(mode);
  }, []);
  const setOpenedArticle = useCallback((article: Article | null) => {
    openedRef.current = article;
    setOpenedArticleState(article);
  }, []);
  const updateListElement = useCallback((element: HTMLElement | null) => {
    listRef.current = element;
    setListElement(element);
  }, []);

  const loadArticles = useCallback(
    async (reset: boolean): Promise<Article[] | null> => {
      pageRequest.current += 1;
      const request = pageRequest.current;
      setLoading(true);
      const offset = reset ? 0 : articlesRef.current.length;
      try {
        const answer = objectOrEmpty(
          await linkRef.current.rpc("getBoardArticles", articlePageParams(queryRef.current, offset)),
        );
        if (request !== pageRequest.current) return null;
        const page = readList(answer.articles, normalizeArticle);
        const next = reset ? page : appendPage(articlesRef.current, page);
        setTotalState(Math.max(0, readNumber(answer.total_count)));
        setHasMore(pageHasMore(page.length));
        setNextPageFailed(false);
        commitArticles(next);
        return next;
      } catch (error) {
        console.error("Failed to load boards:", error);
        if (!reset && request === pageRequest.current) setNextPageFailed(true);
        return null;
      } finally {
        if (request === pageRequest.current) setLoading(false);
      }
    },
    [commitArticles],
  );

  const openArticle = useCallback(
    async (articleId: string): Promise<void> => {
      // A slow answer for an article clicked earlier must not replace a later choice.
      openRequest.current += 1;
      const request = openRequest.current;
      try {
        const answer = await linkRef.current.rpc("getBoardArticle", { article_id: articleId });
        const article = normalizeArticle(answer);
        if (article === null) throw new Error("the server answered no article");
        if (request !== openRequest.current) return;
        setOpenedArticle(article);
        setViewMode("detail");
        setOpenSerial((serial) => serial + 1);
        commitArticles(articlesRef.current.map((item) => (item.id === article.id ? article : item)));
      } catch (error) {
        console.error("Failed to load board:", error);
      }
    },
    [commitArticles, setOpenedArticle, setViewMode],
  );

  const showRowOnce = useCallback((articleId: string) => {
    stopShowingRow.current?.();
    stopShowingRow.current = scrollRowIntoList(() => listRef.current, articleId);
  }, []);

  const neighbourOf = useCallback((articleId: string) => articleNeighbour(articlesRef.current, articleId), []);

  const openComposer = useCallback(
    (article: Article | null) => {
      setComposerTarget(article);
      setComposerSerial((serial) => serial + 1);
      setViewMode("create");
    },
    [setViewMode],
  );

  const requestDetailScroll = useCallback((request: DetailScrollRequest) => {
    detailScrollRequest.current = request;
  }, []);
  const takeDetailScrollRequest = useCallback(() => {
    const request = detailScrollRequest.current;
    detailScrollRequest.current = null;
    return request;
  }, []);

  /** After a change of scope, author filter or search: the first page, and its first article. */
  const reloadForFilters = useCallback(async () => {
    const next = await loadArticles(true);
    if (next === null || viewModeRef.current === "create") return;
    const first = next[0];
    if (first !== undefined) {
      void openArticle(first.id);
    } else {
      openRequest.current += 1;
      setOpenedArticle(null);
      setViewMode("list");
    }
  }, [loadArticles, openArticle, setOpenedArticle, setViewMode]);

  const applyScope = useCallback(
    (next: BoardScope) => {
      if (sameScope(next, queryRef.current.scope)) return;
      queryRef.current = { ...queryRef.current, scope: next };
      setScopeState(next);
      writeStoredScope(boardId, next);
      void reloadForFilters();
    },
    [boardId, reloadForFilters],
  );

  const chooseCategory = useCallback(
    (categoryId: string) => applyScope({ ...queryRef.current.scope, categoryId }),
    [applyScope],
  );
  const dropCategory = useCallback(() => applyScope({ ...queryRef.current.scope, categoryId: null }), [applyScope]);
  const chooseScope = useCallback(
    (uncategorized: boolean) => applyScope({ categoryId: null, uncategorized }),
    [applyScope],
  );

  const setAuthorFilter = useCallback(
    (next: BoardAuthorFilter) => {
      if (sameFilter(next, queryRef.current.authorFilter)) return;
      queryRef.current = { ...queryRef.current, authorFilter: next };
      setAuthorFilterState(next);
      writeStoredAuthorFilter(boardId, next);
      void reloadForFilters();
    },
    [boardId, reloadForFilters],
  );

  // The search applies 300 ms after the last key.
  useEffect(() => {
    const trimmed = searchText.trim();
    if (trimmed === queryRef.current.search) return;
    const timer = setTimeout(() => {
      queryRef.current = { ...queryRef.current, search: trimmed };
      setDebouncedSearch(trimmed);
      void reloadForFilters();
    }, SEARCH_DEBOUNCE_MS);
    return () => clearTimeout(timer);
  }, [searchText, reloadForFilters]);

  // Pane start, and again when the category manager closes: the categories
  // (a chosen category that is gone is dropped before the first page is
  // asked for), then the first page. The stored filters were read when the
  // pane was made and are stored again on every change, so the state holds
  // them already.
  useEffect(() => {
    let current = true;
    const start = async () => {
      try {
        const answer = objectOrEmpty(await linkRef.current.rpc("getBoardCategories", { board_id: boardId }));
        if (!current) return;
        const loaded = readList(answer.categories, normalizeBoardCategory);
        setCategories(loaded);
        const chosen = queryRef.current.scope.categoryId;
        if (chosen !== null && !loaded.some((category) => category.id === chosen)) {
          const next = { ...queryRef.current.scope, categoryId: null };
          queryRef.current = { ...queryRef.current, scope: next };
          setScopeState(next);
          writeStoredScope(boardId, next);
        }
      } catch (error) {
        console.error("Failed to load categories:", error);
      }
      if (current) await loadArticles(true);
    };
    void start();
    return () => {
      current = false;
    };
  }, [boardId, categoryVersion, loadArticles]);

  useEffect(
    () => () => {
      echo.dispose();
      stopShowingRow.current?.();
      // Answers that arrive after the pane is gone change nothing.
      pageRequest.current += 1;
      openRequest.current += 1;
    },
    [echo],
  );

  const pane = useMemo<BoardPaneApi>(
    () => ({
      boardId,
      currentUser,
      canManage,
      isSelfChannel,
      link,
      viewMode,
      setViewMode,
      articles,
      total,
      setArticles,
      setTotal,
      categories,
      scope,
      authorFilter,
      debouncedSearch,
      openedArticle,
      setOpenedArticle,
      openSerial,
      loadArticles,
      openArticle,
      showRowOnce,
      neighbourOf,
      echo,
      composerTarget,
      openComposer,
      detailScrollRef,
      requestDetailScroll,
      takeDetailScrollRequest,
    }),
    [
      boardId,
      currentUser,
      canManage,
      isSelfChannel,
      link,
      viewMode,
      setViewMode,
      articles,
      total,
      setArticles,
      setTotal,
      categories,
      scope,
      authorFilter,
      debouncedSearch,
      openedArticle,
      setOpenedArticle,
      openSerial,
      loadArticles,
      openArticle,
      showRowOnce,
      neighbourOf,
      echo,
      composerTarget,
      openComposer,
      requestDetailScroll,
      takeDetailScrollRequest,
    ],
  );

  const list: BoardListControls = {
    loading,
    hasMore,
    nextPageFailed,
    searchText,
    setSearchText,
    chooseCategory,
    dropCategory,
    chooseScope,
    setAuthorFilter,
    listElement,
    setListElement: updateListElement,
    composerSerial,
  };

  return { pane, list };
}
