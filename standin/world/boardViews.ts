// The board records as a client gets them, built from the rows of boards.ts.
// Authors are shown as they are now (nickname and picture), not as they were
// when they wrote.
import type { Article, ArticleAttachment, Board, BoardPerson, Comment, Uuid, Wire } from "../records.ts";
import type { ArticleRow, BoardRow, BoardState, CommentRow, StoredAttachment } from "./boards.ts";
import { boardArticles } from "./boards.ts";
import type { World } from "./world.ts";

export function boardView(state: BoardState, board: BoardRow, canManage: boolean): Wire<Board> {
  return {
    id: board.id,
    name: board.name,
    is_default: board.is_default,
    can_manage: canManage,
    article_count: boardArticles(state, board.id).length,
  };
}

export function personView(world: World, userId: Uuid): BoardPerson {
  const user = world.users.get(userId);
  return { nickname: user?.nickname ?? "", avatar_url: user?.avatar_url ?? null };
}

function attachmentView(attachment: StoredAttachment): Wire<ArticleAttachment> {
  return { ...attachment };
}

export function commentView(world: World, comment: CommentRow): Wire<Comment> {
  const view: Wire<Comment> = {
    id: comment.id,
    content: comment.content,
    author_id: comment.author_id,
    author: personView(world, comment.author_id),
    attachments: comment.attachments.map(attachmentView),
    image_url: comment.image_url,
    created_at: comment.created_at,
  };
  if (comment.parent_id !== null) view.parent_id = comment.parent_id;
  if (comment.image_url !== "") {
    view.image_width = comment.image_width;
    view.image_height = comment.image_height;
  }
  return view;
}

/** A post as lists show it; `withComments` for the single post's answer. */
export function articleView(
  world: World,
  state: BoardState,
  article: ArticleRow,
  withComments: boolean,
): Wire<Article> {
  const category = article.category_id === null ? undefined : state.categories.get(article.category_id);
  const view: Wire<Article> = {
    id: article.id,
    seq: article.seq,
    title: article.title,
    content: article.content,
    category_id: category?.id ?? "",
    author_id: article.author_id,
    author: personView(world, article.author_id),
    attachments: article.attachments.map(attachmentView),
    comment_count: article.comments.length,
    created_at: article.created_at,
  };
  if (category !== undefined) view.category = { name: category.name };
  if (withComments) view.comments = article.comments.map((comment) => commentView(world, comment));
  return view;
}
