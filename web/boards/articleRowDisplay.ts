// What a list row shows of an article beyond its title: the counts, the
// first line of the text, the first picture.
import type { Article, ArticleAttachment } from "./types";

export function isImageAttachment(attachment: ArticleAttachment): boolean {
  return attachment.type === "image" || attachment.mime_type.startsWith("image/");
}

export interface RowCounts {
  images: number;
  files: number;
  comments: number;
}

export function rowCounts(article: Article): RowCounts {
  const images = article.attachments.filter(isImageAttachment).length;
  return {
    images,
    files: article.attachments.length - images,
    comments: Math.max(0, article.comment_count),
  };
}

/** The counts above zero as the row prints them; empty when all are zero. */
export function rowCountTexts(counts: RowCounts): string[] {
  const texts: string[] = [];
  if (counts.images > 0) texts.push(`🖼 ${counts.images}`);
  if (counts.files > 0) texts.push(`📎 ${counts.files}`);
  if (counts.comments > 0) texts.push(`💬 ${counts.comments}`);
  return texts;
}

/** The first line of the text, or null when the text is blank. */
export function firstContentLine(content: string): string | null {
  if (content.trim() === "") return null;
  const line = content.split(/\r?\n/).find((candidate) => candidate.trim() !== "");
  return line === undefined ? null : line.trim();
}

export function firstImageAttachment(article: Article): ArticleAttachment | null {
  return article.attachments.find(isImageAttachment) ?? null;
}

/** The author of the article, or anyone who may manage the board, may move or delete it. */
export function isManageable(article: Article, currentUserId: string, canManage: boolean): boolean {
  return canManage || (article.author_id !== "" && article.author_id === currentUserId);
}
