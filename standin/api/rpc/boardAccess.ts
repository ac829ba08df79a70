// Who may see and change a channel's boards, and the reads of board params
// the methods share. Only members of the channel see its boards; its managers
// (the owner and the admins) manage boards, categories and every post; an
// author manages their own posts and comments.
import type { Uuid } from "../../records.ts";
import { BOARD_LIMITS, boardsOf } from "../../world/boards.ts";
import type { ArticleRow, BoardRow, BoardState, CommentRow, StoredAttachment } from "../../world/boards.ts";
import type { ChannelRow } from "../../world/world.ts";
import { forbidden, memberChannel, notFound, RpcFault } from "./core.ts";
import type { Params, RpcContext } from "./core.ts";

export function invalid(message: string): RpcFault {
  return new RpcFault(400, message, "invalid_params");
}

export function isManager(ctx: RpcContext, channel: ChannelRow): boolean {
  return channel.owner_id === ctx.userId || channel.members.get(ctx.userId)?.role === "admin";
}

export function requireManager(ctx: RpcContext, channel: ChannelRow): void {
  if (!isManager(ctx, channel)) throw forbidden("only the channel's owner or an admin may manage its boards");
}

export interface BoardAccess {
  state: BoardState;
  board: BoardRow;
  channel: ChannelRow;
}

/** The board named by the param, when the user is a member of its channel. */
export function boardOf(ctx: RpcContext, boardId: Uuid): BoardAccess {
  const state = boardsOf(ctx.world);
  const board = state.boards.get(boardId);
  if (board === undefined) throw notFound("board");
  return { state, board, channel: memberChannel(ctx, board.channel_id) };
}

export interface ArticleAccess extends BoardAccess {
  article: ArticleRow;
}

export function articleOf(ctx: RpcContext, articleId: Uuid): ArticleAccess {
  const article = boardsOf(ctx.world).articles.get(articleId);
  if (article === undefined) throw notFound("post");
  return { ...boardOf(ctx, article.board_id), article };
}

export function requireArticleManager(ctx: RpcContext, access: ArticleAccess): void {
  if (access.article.author_id === ctx.userId) return;
  if (!isManager(ctx, access.channel))
    throw forbidden("only the author or a manager of the board may change this post");
}

export interface CommentAccess extends ArticleAccess {
  comment: CommentRow;
}

/** The user's own comment. */
export function ownCommentOf(ctx: RpcContext, commentId: Uuid): CommentAccess {
  const comment = boardsOf(ctx.world).comments.get(commentId);
  if (comment === undefined) throw notFound("comment");
  const access = { ...articleOf(ctx, comment.article_id), comment };
  if (comment.author_id !== ctx.userId) throw forbidden("only its author may change this comment");
  return access;
}

/** A trimmed, non-empty name. */
export function nameParam(params: Params): string {
  const name = params.text("name").trim();
  if (name === "") throw invalid("name must not be empty");
  return name;
}

export function titleParam(params: Params): string {
  const title = params.text("title").trim();
  if (title === "") throw invalid("title must not be empty");
  if ([...title].length > BOARD_LIMITS.title) throw invalid(`title must be at most ${BOARD_LIMITS.title} characters`);
  return title;
}

/**
 * The category a post goes into: a category of the post's board, or null
 * for "" (uncategorised).
 */
export function categoryParam(state: BoardState, board: BoardRow, params: Params): Uuid | null {
  const raw = params.text("category_id");
  if (raw === "") return null;
  const id = params.id("category_id");
  if (state.categories.get(id)?.board_id !== board.id) throw invalid("category_id must name a category of this board");
  return id;
}

/**
 * A storage path as an upload answered it. URLs are refused: every member's
 * client would load them, telling whoever runs that host who reads the board.
 */
export function storagePath(value: unknown, key: string): string {
  if (typeof value !== "string" || value === "") throw invalid(`${key} must be a storage path`);
  if (/^[a-z][a-z0-9+.-]*:/i.test(value) || value.startsWith("/") || value.includes("..") || /[?#\\]/.test(value))
    throw invalid(`${key} must be a storage path`);
  return value;
}

function size(value: unknown, key: string): number {
  if (value === undefined || value === null) return 0;
  if (typeof value !== "number" || !Number.isInteger(value) || value < 0)
    throw invalid(`${key} must be a whole number from 0`);
  return value;
}

function optionalText(value: unknown, key: string): string {
  if (value === undefined || value === null) return "";
  if (typeof value !== "string") throw invalid(`${key} must be a text`);
  return value;
}

function attachment(raw: unknown, index: number): StoredAttachment {
  const at = `attachments[${index}]`;
  if (typeof raw !== "object" || raw === null || Array.isArray(raw)) throw invalid(`${at} must be an object`);
  const item = raw as Record<string, unknown>;
  if (item.type !== "image" && item.type !== "document") throw invalid(`${at}.type must be "image" or "document"`);
  const thumbnail = item.thumbnail_url;
  return {
    original_url: storagePath(item.url, `${at}.url`),
    type: item.type,
    mime_type: optionalText(item.mime_type, `${at}.mime_type`),
    filename: optionalText(item.filename, `${at}.filename`),
    size: size(item.size, `${at}.size`),
    width: size(item.width, `${at}.width`),
    height: size(item.height, `${at}.height`),
    thumbnail_url:
      thumbnail === undefined || thumbnail === null || thumbnail === ""
        ? ""
        : storagePath(thumbnail, `${at}.thumbnail_url`),
  };
}

/** The attachments a post or comment is written with, within the limits of 10 photos and 5 other files. */
export function attachmentsParam(params: Params): StoredAttachment[] {
  const list = params.list("attachments").map(attachment);
  const images = list.filter((item) => item.type === "image").length;
  if (images > BOARD_LIMITS.imagesPerPost) throw invalid(`at most ${BOARD_LIMITS.imagesPerPost} photos`);
  if (list.length - images > BOARD_LIMITS.filesPerPost) throw invalid(`at most ${BOARD_LIMITS.filesPerPost} files`);
  return list;
}
