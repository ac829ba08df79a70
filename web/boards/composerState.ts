// What the composer starts from: an article's own values for an edit, empty
// fields for a new one (in the board's first category when it has any).
import { editableCommentAttachments } from "./boardAttachments";
import type { Article, BoardCategory, EditableAttachment } from "./types";

export const MAX_TITLE_LENGTH = 300;

export interface ComposerDraft {
  title: string;
  content: string;
  /** null: uncategorised. */
  categoryId: string | null;
  items: EditableAttachment[];
}

export function initialComposerDraft(article: Article | null, categories: readonly BoardCategory[]): ComposerDraft {
  if (article === null) {
    return { title: "", content: "", categoryId: categories[0]?.id ?? null, items: [] };
  }
  return {
    title: article.title,
    content: article.content,
    categoryId: article.category_id === "" ? null : article.category_id,
    items: editableCommentAttachments(article),
  };
}

/** Clicking the chosen chip unchooses it; any other chip chooses its category. */
export function toggledCategory(current: string | null, clicked: string): string | null {
  return current === clicked ? null : clicked;
}

/** Characters as the user counts them (a pair of surrogates is one). */
export function titleLength(title: string): number {
  return Array.from(title).length;
}
