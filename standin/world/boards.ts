// The boards of channels, kept beside the world: each board holds its
// categories in display order and numbered posts, each post its comments.
// Rows hold what the server knows; the records sent are built in
// boardViews.ts. Who may do what is the methods' business (api/rpc/boards.ts).
import { randomUUID } from "node:crypto";
import type { IsoTime, Uuid } from "../records.ts";
import { seedBoards } from "./boardsSeed.ts";
import type { World } from "./world.ts";

export const BOARD_LIMITS = {
  title: 300,
  imagesPerPost: 10,
  filesPerPost: 5,
  pageMax: 100,
} as const;

/** An attachment as stored: the shape it is read back in. */
export interface StoredAttachment {
  original_url: string;
  type: "image" | "document";
  mime_type: string;
  filename: string;
  size: number;
  width: number;
  height: number;
  /** "" when none. */
  thumbnail_url: string;
}

export interface CategoryRow {
  id: Uuid;
  board_id: Uuid;
  name: string;
}

export interface BoardRow {
  id: Uuid;
  channel_id: Uuid;
  name: string;
  is_default: boolean;
  created_at: IsoTime;
  /** Display order. */
  categories: CategoryRow[];
  /** The number the next post gets; numbers of deleted posts are not given out again. */
  next_seq: number;
}

export interface CommentRow {
  id: Uuid;
  article_id: Uuid;
  parent_id: Uuid | null;
  content: string;
  author_id: Uuid;
  attachments: StoredAttachment[];
  /** The first image attachment, or the image an older client sent alone; "" when none. */
  image_url: string;
  image_width: number;
  image_height: number;
  created_at: IsoTime;
}

export interface ArticleRow {
  id: Uuid;
  board_id: Uuid;
  seq: number;
  title: string;
  content: string;
  /** null = uncategorised. */
  category_id: Uuid | null;
  author_id: Uuid;
  attachments: StoredAttachment[];
  created_at: IsoTime;
  /** Oldest first. */
  comments: CommentRow[];
}

export interface BoardState {
  boards: Map<Uuid, BoardRow>;
  categories: Map<Uuid, CategoryRow>;
  /** In posting order. */
  articles: Map<Uuid, ArticleRow>;
  comments: Map<Uuid, CommentRow>;
}

const states = new WeakMap<World, BoardState>();

/** The board state of the world, seeded on first use. */
export function boardsOf(world: World): BoardState {
  let state = states.get(world);
  if (state === undefined) {
    state = { boards: new Map(), categories: new Map(), articles: new Map(), comments: new Map() };
    states.set(world, state);
    seedBoards(world, state);
  }
  return state;
}

/** The channel's boards in the order they were made. */
export function channelBoards(state: BoardState, channelId: Uuid): BoardRow[] {
  return [...state.boards.values()].filter((board) => board.channel_id === channelId);
}

export function boardArticles(state: BoardState, boardId: Uuid): ArticleRow[] {
  return [...state.articles.values()].filter((article) => article.board_id === boardId);
}

export function addBoard(
  state: BoardState,
  fields: Pick<BoardRow, "channel_id" | "name" | "created_at"> & { id?: Uuid },
): BoardRow {
  // A channel's first board is the one shown first.
  const board: BoardRow = {
    id: fields.id ?? randomUUID(),
    channel_id: fields.channel_id,
    name: fields.name,
    is_default: channelBoards(state, fields.channel_id).length === 0,
    created_at: fields.created_at,
    categories: [],
    next_seq: 1,
  };
  state.boards.set(board.id, board);
  return board;
}

export function removeBoard(state: BoardState, board: BoardRow): void {
  for (const article of boardArticles(state, board.id)) removeArticle(state, article);
  for (const category of board.categories) state.categories.delete(category.id);
  state.boards.delete(board.id);
  // A channel that still has boards keeps one shown first.
  const rest = channelBoards(state, board.channel_id);
  const first = rest[0];
  if (board.is_default && first !== undefined && !rest.some((other) => other.is_default)) first.is_default = true;
}

export function addCategory(state: BoardState, board: BoardRow, name: string, id?: Uuid): CategoryRow {
  const category: CategoryRow = { id: id ?? randomUUID(), board_id: board.id, name };
  board.categories.push(category);
  state.categories.set(category.id, category);
  return category;
}

export function removeCategory(state: BoardState, category: CategoryRow): void {
  const board = state.boards.get(category.board_id);
  if (board !== undefined) board.categories = board.categories.filter((other) => other.id !== category.id);
  state.categories.delete(category.id);
}

/** Category names are told apart without case and with their Unicode forms unified. */
export function categoryNameKey(name: string): string {
  return name.trim().normalize("NFC").toLocaleLowerCase("en");
}

export function addArticle(
  state: BoardState,
  board: BoardRow,
  fields: Omit<ArticleRow, "id" | "board_id" | "seq" | "comments"> & { id?: Uuid },
): ArticleRow {
  const article: ArticleRow = {
    ...fields,
    id: fields.id ?? randomUUID(),
    board_id: board.id,
    seq: board.next_seq,
    comments: [],
  };
  board.next_seq += 1;
  state.articles.set(article.id, article);
  return article;
}

export function removeArticle(state: BoardState, article: ArticleRow): void {
  for (const comment of article.comments) state.comments.delete(comment.id);
  state.articles.delete(article.id);
}

export function addComment(
  state: BoardState,
  article: ArticleRow,
  fields: Omit<CommentRow, "id" | "article_id"> & { id?: Uuid },
): CommentRow {
  const comment: CommentRow = { ...fields, id: fields.id ?? randomUUID(), article_id: article.id };
  article.comments.push(comment);
  state.comments.set(comment.id, comment);
  return comment;
}

/**
 * Removes one comment. Its replies are someone else's words and stay: they
 * now answer the comment it answered (or stand at the top level).
 */
export function removeComment(state: BoardState, comment: CommentRow): void {
  const article = state.articles.get(comment.article_id);
  if (article !== undefined) {
    article.comments = article.comments.filter((other) => other.id !== comment.id);
    for (const reply of article.comments) if (reply.parent_id === comment.id) reply.parent_id = comment.parent_id;
  }
  state.comments.delete(comment.id);
}

export interface ArticleQuery {
  categoryId?: Uuid;
  uncategorized?: boolean;
  authorIds?: Uuid[];
  search?: string;
}

/** The board's posts that match, newest first. */
export function findArticles(state: BoardState, boardId: Uuid, query: ArticleQuery): ArticleRow[] {
  const search = (query.search ?? "").trim().toLocaleLowerCase("en");
  const authors = query.authorIds !== undefined && query.authorIds.length > 0 ? new Set(query.authorIds) : null;
  return boardArticles(state, boardId)
    .filter((article) => {
      if (query.categoryId !== undefined && article.category_id !== query.categoryId) return false;
      if (query.uncategorized === true && article.category_id !== null) return false;
      if (authors !== null && !authors.has(article.author_id)) return false;
      if (search === "") return true;
      return (
        article.title.toLocaleLowerCase("en").includes(search) ||
        article.content.toLocaleLowerCase("en").includes(search)
      );
    })
    .sort((a, b) => b.seq - a.seq);
}
