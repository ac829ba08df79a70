// Small board records for the tests of the article view: every field
// filled, so that a test names only what it is about.
import type { Article, ArticleAttachment, Comment } from "../types";

export function attachment(fields: Partial<ArticleAttachment> = {}): ArticleAttachment {
  return {
    original_url: "boards/b1/file.bin",
    type: "document",
    mime_type: "application/octet-stream",
    filename: "file.bin",
    size: 10,
    width: 0,
    height: 0,
    thumbnail_url: "",
    ...fields,
  };
}

export function comment(id: string, fields: Partial<Comment> = {}): Comment {
  return {
    id,
    content: `comment ${id}`,
    author_id: "user-bob",
    author: { nickname: "Bob", avatar_url: null },
    attachments: [],
    image_url: "",
    created_at: "2026-12-19T10:00:00.000Z",
    ...fields,
  };
}

export function article(id: string, fields: Partial<Article> = {}): Article {
  return {
    id,
    seq: 7,
    title: `Article ${id}`,
    content: `Text of ${id}`,
    category_id: "",
    category: null,
    author_id: "user-bob",
    author: { nickname: "Bob", avatar_url: null },
    attachments: [],
    comment_count: 0,
    created_at: "2026-12-19T10:00:00.000Z",
    comments: [],
    ...fields,
  };
}
