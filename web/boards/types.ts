// The shapes the board screen's pieces share: the pane's state and
// operations (the list column owns them; the article view and the composer
// use them), the editable attachment item, and the server link.
import type { RefObject } from "react";

import type { PushFrame, RpcMethodName, RpcParams, RpcResult } from "../server/rpcCatalogue";
import type { Article, BoardCategory } from "../server/featureRecords";
import type { User } from "../server/records";

export type BoardRpc = <M extends RpcMethodName>(method: M, params?: RpcParams<M>) => Promise<RpcResult<M>>;

/** What the board area talks through: the real-time client's calls and pushes. */
export interface BoardLink {
  rpc: BoardRpc;
  onPush(listener: (push: PushFrame) => void): () => void;
}

export type BoardViewMode = "list" | "detail" | "create";

/** All articles, the uncategorised ones, or one category; a chosen category wins over the flag. */
export interface BoardScope {
  categoryId: string | null;
  uncategorized: boolean;
}

export interface BoardAuthorFilter {
  authorIds: string[];
}

/**
 * Ids of articles the pane itself is updating or deleting, so that the push
 * its own call causes does not reload what the pane already shows. An id is
 * dropped again when the call fails, when its push came, and after a while
 * without one, so that a later push from someone else is never swallowed.
 */
export interface OwnActionEcho {
  /** Before the pane's own update or delete of the article. */
  add(articleId: string): void;
  /** The call failed: no push will come. */
  cancel(articleId: string): void;
  /** For a push naming the article: true (and forgotten) when it is the pane's own echo. */
  take(articleId: string): boolean;
}

/** A scroll the article view applies after its next render. */
export type DetailScrollRequest = { commentId: string } | { bottom: true };

/** The pane of one board: its list, its open article and what the columns share. */
export interface BoardPaneApi {
  boardId: string;
  currentUser: User;
  /** The user may manage every article of this board. */
  canManage: boolean;
  isSelfChannel: boolean;
  link: BoardLink;

  viewMode: BoardViewMode;
  setViewMode(mode: BoardViewMode): void;

  /** The loaded pages, in server order. */
  articles: Article[];
  total: number;
  setArticles(update: (articles: Article[]) => Article[]): void;
  setTotal(update: (total: number) => number): void;
  categories: BoardCategory[];
  scope: BoardScope;
  authorFilter: BoardAuthorFilter;
  /** The trimmed search text, 300 ms after the last change. */
  debouncedSearch: string;

  /** The article shown in the detail column (also kept while composing an edit). */
  openedArticle: Article | null;
  setOpenedArticle(article: Article | null): void;
  /**
   * Raised each time an article is opened (never by a refresh): the comment
   * input is keyed by it, so opening clears its text, targets and attachments.
   */
  openSerial: number;

  /** Loads the first page (reset) or the next; answers the new list, or null when failed or outdated. */
  loadArticles(reset: boolean): Promise<Article[] | null>;
  openArticle(articleId: string): Promise<void>;
  /** Scrolls that row into view once it is rendered. */
  showRowOnce(articleId: string): void;
  /** The article just before it in the loaded list, else just after, else null. */
  neighbourOf(articleId: string): Article | null;
  echo: OwnActionEcho;

  /** The article being edited in the composer (null: a new one). */
  composerTarget: Article | null;
  /** Shows the composer for a new article (null) or an edit. */
  openComposer(article: Article | null): void;

  /** The detail view's scroll area, for the follow rule of pushes. */
  detailScrollRef: RefObject<HTMLDivElement | null>;
  /** Scroll requests the article view applies after its next render. */
  requestDetailScroll(request: DetailScrollRequest): void;
  takeDetailScrollRequest(): DetailScrollRequest | null;
}

/** A pending attachment of the composer or the comment input. */
export interface EditableAttachment {
  /** A picked or dropped file not uploaded yet. */
  file?: File;
  /** Storage path (query removed) once uploaded, or of an existing attachment. */
  uploaded?: string;
  /** For existing images: the storage thumbnail at 200. */
  previewUrl?: string;
  name: string;
  mime: string;
  size: number;
  isImage: boolean;
  width?: number;
  height?: number;
  /** Storage path of a video's poster image. */
  thumbnailPath?: string;
}

export type { Article, ArticleAttachment, Board, BoardAuthor, BoardCategory, Comment } from "../server/featureRecords";
