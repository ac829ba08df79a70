// A board pane for the article view's tests: real React state for what the
// view reads (the open article, the view mode, the list), recorded pane
// operations and server calls, a scripted server and pushes on demand.
// Test-only: shipped code never imports this file.
import { useLayoutEffect, useRef, useState } from "react";

import { normalizeArticle } from "../../server/featureRecords";
import type { User } from "../../server/records";
import type { PushFrame } from "../../server/rpcCatalogue";
import { ArticleView } from "../ArticleView";
import type { Article, BoardPaneApi, BoardViewMode, DetailScrollRequest } from "../types";
import { useBoardPushes } from "../useBoardPushes";

export interface RecordedCall {
  method: string;
  params: unknown;
}

export const ME: User = { id: "user-alice", nickname: "Alice" } as User;

export interface DetailHarness {
  calls: RecordedCall[];
  /** Pane operations in order: "openArticle a1", "loadArticles", "echo.add a1", "viewMode list", ... */
  events: string[];
  /** Answers a server call; a thrown error (or a rejected promise) makes it fail. */
  server: (method: string, params: unknown) => unknown;
  /** The pane as last rendered. */
  pane: () => BoardPaneApi;
  push: (type: string, payload: Record<string, unknown>) => void;
  /** Ids the echo set holds. */
  echo: Set<string>;
}

export interface DetailPaneOptions {
  article: Article;
  articles?: Article[];
  canManage?: boolean;
  viewMode?: BoardViewMode;
}

export function createDetailHarness(): DetailHarness {
  return {
    calls: [],
    events: [],
    server: (method) => {
      throw new Error(`no answer scripted for ${method}`);
    },
    pane: () => {
      throw new Error("the pane is not rendered");
    },
    push: () => undefined,
    echo: new Set(),
  };
}

export function FakeDetailPane({ harness, options }: { harness: DetailHarness; options: DetailPaneOptions }) {
  const [articles, setArticlesState] = useState<Article[]>(options.articles ?? [options.article]);
  const [total, setTotalState] = useState((options.articles ?? [options.article]).length);
  const [openedArticle, setOpenedArticle] = useState<Article | null>(options.article);
  const [viewMode, setViewModeState] = useState<BoardViewMode>(options.viewMode ?? "detail");
  const [openSerial, setOpenSerial] = useState(1);
  const detailScrollRef = useRef<HTMLDivElement | null>(null);
  const scrollRequest = useRef<DetailScrollRequest | null>(null);
  const listeners = useRef(new Set<(push: PushFrame) => void>());
  const articlesRef = useRef(articles);

  const call = async (method: string, params: unknown) => {
    harness.calls.push({ method, params });
    return await harness.server(method, params);
  };

  const pane: BoardPaneApi = {
    boardId: "board-1",
    currentUser: ME,
    canManage: options.canManage ?? false,
    isSelfChannel: false,
    link: {
      rpc: call as BoardPaneApi["link"]["rpc"],
      onPush: (listener) => {
        listeners.current.add(listener);
        return () => listeners.current.delete(listener);
      },
    },
    viewMode,
    setViewMode: (mode) => {
      harness.events.push(`viewMode ${mode}`);
      setViewModeState(mode);
    },
    articles,
    total,
    setArticles: (update) => setArticlesState(update),
    setTotal: (update) => setTotalState(update),
    categories: [],
    scope: { categoryId: null, uncategorized: false },
    authorFilter: { authorIds: [] },
    debouncedSearch: "",
    openedArticle,
    setOpenedArticle: (article) => {
      harness.events.push(`setOpenedArticle ${article?.id ?? "none"}`);
      setOpenedArticle(article);
    },
    openSerial,
    loadArticles: (reset) => {
      harness.events.push(reset ? "loadArticles" : "loadArticles next");
      return Promise.resolve(articlesRef.current);
    },
    openArticle: async (articleId) => {
      harness.events.push(`openArticle ${articleId}`);
      try {
        const article = normalizeArticle(await call("getBoardArticle", { article_id: articleId }));
        if (article === null) return;
        setOpenedArticle(article);
        setViewModeState("detail");
        setOpenSerial((serial) => serial + 1);
      } catch (error) {
        console.error("Failed to load board:", error);
      }
    },
    showRowOnce: (articleId) => harness.events.push(`showRowOnce ${articleId}`),
    neighbourOf: (articleId) => {
      const list = articlesRef.current;
      const at = list.findIndex((entry) => entry.id === articleId);
      if (at < 0) return null;
      return list[at - 1] ?? list[at + 1] ?? null;
    },
    echo: {
      add: (id) => {
        harness.events.push(`echo.add ${id}`);
        harness.echo.add(id);
      },
      cancel: (id) => {
        harness.events.push(`echo.cancel ${id}`);
        harness.echo.delete(id);
      },
      take: (id) => harness.echo.delete(id),
    },
    composerTarget: null,
    openComposer: (article) => harness.events.push(`openComposer ${article?.id ?? "new"}`),
    detailScrollRef,
    requestDetailScroll: (request) => {
      harness.events.push(`requestDetailScroll ${JSON.stringify(request)}`);
      scrollRequest.current = request;
    },
    takeDetailScrollRequest: () => {
      const request = scrollRequest.current;
      scrollRequest.current = null;
      return request;
    },
  };
  useLayoutEffect(() => {
    articlesRef.current = articles;
    Object.assign(harness, {
      pane: () => pane,
      push: (type: string, payload: Record<string, unknown>) => {
        for (const listener of [...listeners.current]) listener({ type, payload } as unknown as PushFrame);
      },
    });
  });
  useBoardPushes(pane);
  return viewMode === "detail" && openedArticle !== null ? (
    <ArticleView pane={pane} />
  ) : (
    <div className="board-empty" />
  );
}
