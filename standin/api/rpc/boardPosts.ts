// Board methods about posts and their comments: the filtered pages, the
// authors, one post with its comments, writing, editing, moving and deleting.
// Every change that a member's open board shows is pushed to all the
// channel's members, the one who made it included (their other devices).
import type { BoardAuthor, Uuid, Wire } from "../../records.ts";
import {
  addArticle,
  addComment,
  BOARD_LIMITS,
  boardArticles,
  findArticles,
  removeArticle,
  removeComment,
} from "../../world/boards.ts";
import type { ArticleQuery, StoredAttachment } from "../../world/boards.ts";
import { articleView, personView } from "../../world/boardViews.ts";
import {
  articleOf,
  attachmentsParam,
  boardOf,
  categoryParam,
  invalid,
  ownCommentOf,
  requireArticleManager,
  storagePath,
  titleParam,
} from "./boardAccess.ts";
import type { ArticleAccess, BoardAccess } from "./boardAccess.ts";
import { channelMemberIds } from "./core.ts";
import type { Params, RpcContext, RpcHandlers } from "./core.ts";

function wholeNumber(params: Params, key: string, fallback: number, min: number, max: number): number {
  const value = params.number(key, fallback);
  if (!Number.isInteger(value) || value < min || value > max)
    throw invalid(`${key} must be a whole number from ${min} to ${max}`);
  return value;
}

function articleQuery(params: Params): ArticleQuery {
  const query: ArticleQuery = {};
  const category = params.optionalText("category_id");
  if (category !== undefined && category !== "") query.categoryId = params.id("category_id");
  if (params.has("uncategorized") && params.bool("uncategorized")) query.uncategorized = true;
  if (query.categoryId !== undefined && query.uncategorized === true)
    throw invalid("category_id and uncategorized exclude each other");
  if (params.has("author_ids")) query.authorIds = params.ids("author_ids");
  const search = params.optionalText("search");
  if (search !== undefined) query.search = search;
  return query;
}

function getBoardArticles(ctx: RpcContext, params: Params) {
  const offset = wholeNumber(params, "offset", 0, 0, Number.MAX_SAFE_INTEGER);
  const limit = wholeNumber(params, "limit", 20, 1, BOARD_LIMITS.pageMax);
  const { state, board } = boardOf(ctx, params.id("board_id"));
  const found = findArticles(state, board.id, articleQuery(params));
  return {
    articles: found.slice(offset, offset + limit).map((article) => articleView(ctx.world, state, article, false)),
    total_count: found.length,
  };
}

/** Everyone who wrote in the board, by nickname. */
function getBoardAuthors(ctx: RpcContext, params: Params) {
  const { state, board } = boardOf(ctx, params.id("board_id"));
  const counts = new Map<Uuid, number>();
  for (const article of boardArticles(state, board.id))
    counts.set(article.author_id, (counts.get(article.author_id) ?? 0) + 1);
  const authors: Wire<BoardAuthor>[] = [...counts].map(([id, count]) => ({
    id,
    nickname: personView(ctx.world, id).nickname,
    article_count: count,
  }));
  authors.sort((a, b) => (a.nickname ?? "").localeCompare(b.nickname ?? ""));
  return { authors };
}

function getBoardArticle(ctx: RpcContext, params: Params) {
  const { state, article } = articleOf(ctx, params.id("article_id"));
  return articleView(ctx.world, state, article, true);
}

function pushArticleChange(
  ctx: RpcContext,
  access: BoardAccess,
  type: "board.article.updated" | "board.article.deleted",
  articleId: Uuid,
): void {
  ctx.push.toUsers(channelMemberIds(access.channel), type, { board_id: access.board.id, article_id: articleId });
}

function createBoardArticle(ctx: RpcContext, params: Params) {
  const access = boardOf(ctx, params.id("board_id"));
  const { state, board, channel } = access;
  const title = titleParam(params);
  const content = params.text("content");
  const categoryId = params.optionalText("category_id") === undefined ? null : categoryParam(state, board, params);
  const attachments = params.has("attachments") ? attachmentsParam(params) : [];
  const article = addArticle(state, board, {
    title,
    content,
    category_id: categoryId,
    author_id: ctx.userId,
    attachments,
    created_at: ctx.world.now(),
  });
  ctx.push.toUsers(channelMemberIds(channel), "board.article.created", {
    board_id: board.id,
    article_id: article.id,
    author_id: ctx.userId,
    author_name: personView(ctx.world, ctx.userId).nickname,
    article_title: title,
    content,
    channel_id: channel.id,
  });
  return { id: article.id };
}

/** An edit (with a title) rewrites the post; without a title it is a move to another category. */
function updateBoardArticle(ctx: RpcContext, params: Params) {
  const access = articleOf(ctx, params.id("article_id"));
  requireArticleManager(ctx, access);
  const { state, board, article } = access;
  if (!params.has("title")) {
    article.category_id = categoryParam(state, board, params);
  } else {
    const title = titleParam(params);
    const content = params.text("content");
    const categoryId = params.has("category_id") ? categoryParam(state, board, params) : article.category_id;
    const attachments = params.has("attachments") ? attachmentsParam(params) : article.attachments;
    Object.assign(article, { title, content, category_id: categoryId, attachments });
  }
  pushArticleChange(ctx, access, "board.article.updated", article.id);
  return {};
}

function deleteBoardArticle(ctx: RpcContext, params: Params) {
  const access = articleOf(ctx, params.id("article_id"));
  requireArticleManager(ctx, access);
  removeArticle(access.state, access.article);
  pushArticleChange(ctx, access, "board.article.deleted", access.article.id);
  return {};
}

interface CommentBody {
  content: string;
  attachments: StoredAttachment[];
  image_url: string;
  image_width: number;
  image_height: number;
}

function imageSize(params: Params, key: string): number {
  return wholeNumber(params, key, 0, 0, Number.MAX_SAFE_INTEGER);
}

/**
 * What a comment says. Its image fields repeat its first image attachment;
 * an older client that sends only the image fields still gets its picture.
 */
function commentBody(params: Params, keptAttachments: StoredAttachment[]): CommentBody {
  const content = params.text("content");
  const attachments = params.has("attachments") ? attachmentsParam(params) : keptAttachments;
  const body: CommentBody = { content, attachments, image_url: "", image_width: 0, image_height: 0 };
  const image = attachments.find((item) => item.type === "image");
  const loneImage = params.optionalText("image_url") ?? "";
  if (image !== undefined) {
    Object.assign(body, { image_url: image.original_url, image_width: image.width, image_height: image.height });
  } else if (loneImage !== "") {
    Object.assign(body, {
      image_url: storagePath(loneImage, "image_url"),
      image_width: imageSize(params, "image_width"),
      image_height: imageSize(params, "image_height"),
    });
  }
  if (content.trim() === "" && attachments.length === 0 && body.image_url === "")
    throw invalid("a comment needs a text or an attachment");
  return body;
}

function createArticleComment(ctx: RpcContext, params: Params) {
  const access: ArticleAccess = articleOf(ctx, params.id("article_id"));
  const { state, board, channel, article } = access;
  const parentId = params.optionalId("parent_id");
  const parent = parentId === undefined ? undefined : state.comments.get(parentId);
  if (parentId !== undefined && parent?.article_id !== article.id)
    throw invalid("parent_id must name a comment of this post");
  const body = commentBody(params, []);
  const comment = addComment(state, article, {
    ...body,
    parent_id: parent?.id ?? null,
    author_id: ctx.userId,
    created_at: ctx.world.now(),
  });
  const payload = {
    board_id: board.id,
    article_id: article.id,
    comment_id: comment.id,
    author_id: ctx.userId,
    author_name: personView(ctx.world, ctx.userId).nickname,
    article_author_id: article.author_id,
    article_title: article.title,
    content: comment.content,
    channel_id: channel.id,
  };
  ctx.push.toUsers(
    channelMemberIds(channel),
    "board.comment.created",
    parent === undefined ? payload : { ...payload, parent_author_id: parent.author_id },
  );
  return { id: comment.id };
}

function updateArticleComment(ctx: RpcContext, params: Params) {
  const { comment } = ownCommentOf(ctx, params.id("comment_id"));
  Object.assign(comment, commentBody(params, comment.attachments));
  return {};
}

function deleteArticleComment(ctx: RpcContext, params: Params) {
  const { state, comment } = ownCommentOf(ctx, params.id("comment_id"));
  removeComment(state, comment);
  return {};
}

export const boardPostMethods: RpcHandlers = {
  getBoardArticles,
  getBoardAuthors,
  getBoardArticle,
  createBoardArticle,
  updateBoardArticle,
  deleteBoardArticle,
  createArticleComment,
  updateArticleComment,
  deleteArticleComment,
};
