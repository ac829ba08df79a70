// A board pane for the composer's tests: plain state, recorded calls, and
// scripted answers for the server calls the composer makes. Test-only.
import type { Article, BoardCategory } from "../../server/featureRecords";
import type { User } from "../../server/records";
import type { BoardPaneApi, BoardViewMode } from "../types";

export interface RecordedCall {
  method: string;
  params: unknown;
}

export interface FakeComposerPane extends BoardPaneApi {
  /** Server calls in order. */
  calls: RecordedCall[];
  /** Pane operations in order ("openArticle a1", "showRowOnce a1", "echo.add a1", ...). */
  events: string[];
  /** Answers the next server call; a thrown error makes it fail. */
  answer: (method: string, params: unknown) => unknown;
  /** The list the next `loadArticles(true)` gives (null: the load fails). */
  reloaded: Article[] | null;
}

export const ME: User = { id: "me", nickname: "Me" } as User;

export function article(id: string, overrides: Partial<Article> = {}): Article {
  return {
    id,
    seq: 1,
    title: `Title ${id}`,
    content: "",
    category_id: "",
    category: null,
    author_id: ME.id,
    author: { nickname: "Me", avatar_url: null },
    attachments: [],
    comment_count: 0,
    created_at: "2026-12-19T10:00:00Z",
    comments: [],
    ...overrides,
  };
}

export function fakeComposerPane(overrides: Partial<BoardPaneApi> = {}): FakeComposerPane {
  const categories: BoardCategory[] = [];
  const pane: FakeComposerPane = {
    boardId: "board-1",
    currentUser: ME,
    canManage: false,
    isSelfChannel: false,
    link: {
      rpc: ((method: string, params: unknown) => {
        pane.calls.push({ method, params });
        try {
          return Promise.resolve(pane.answer(method, params));
        } catch (error) {
          return Promise.reject(error instanceof Error ? error : new Error(String(error)));
        }
      }) as BoardPaneApi["link"]["rpc"],
      onPush: () => () => {},
    },
    viewMode: "create",
    setViewMode: (mode: BoardViewMode) => {
      pane.viewMode = mode;
      pane.events.push(`viewMode ${mode}`);
    },
    articles: [],
    total: 0,
    setArticles: (update) => {
      pane.articles = update(pane.articles);
    },
    setTotal: (update) => {
      pane.total = update(pane.total);
    },
    categories,
    scope: { categoryId: null, uncategorized: false },
    authorFilter: { authorIds: [] },
    debouncedSearch: "",
    openedArticle: null,
    setOpenedArticle: (next) => {
      pane.openedArticle = next;
      pane.events.push(`opened ${next?.id ?? "none"}`);
    },
    openSerial: 0,
    loadArticles: (reset) => {
      pane.events.push(`loadArticles ${reset}`);
      if (pane.reloaded !== null) pane.articles = pane.reloaded;
      return Promise.resolve(pane.reloaded);
    },
    openArticle: (id) => {
      pane.events.push(`openArticle ${id}`);
      pane.viewMode = "detail";
      return Promise.resolve();
    },
    showRowOnce: (id) => {
      pane.events.push(`showRowOnce ${id}`);
    },
    neighbourOf: (id) => {
      const index = pane.articles.findIndex((entry) => entry.id === id);
      if (index < 0) return null;
      return pane.articles[index - 1] ?? pane.articles[index + 1] ?? null;
    },
    echo: {
      add: (id) => pane.events.push(`echo.add ${id}`),
      cancel: (id) => pane.events.push(`echo.cancel ${id}`),
      take: () => false,
    },
    composerTarget: null,
    openComposer: (target) => {
      pane.composerTarget = target;
      pane.viewMode = "create";
    },
    detailScrollRef: { current: null },
    requestDetailScroll: () => {},
    takeDetailScrollRequest: () => null,
    calls: [],
    events: [],
    answer: (method) => (method === "createBoardArticle" ? { id: "new-1" } : {}),
    reloaded: [],
    ...overrides,
  };
  return pane;
}
