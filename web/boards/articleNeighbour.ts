// Which article to show when the open one leaves the list.
import type { Article } from "./types";

/** The article just before it in the list, else just after it, else null. */
export function articleNeighbour(articles: readonly Article[], articleId: string): Article | null {
  const index = articles.findIndex((article) => article.id === articleId);
  if (index < 0) return null;
  return articles[index - 1] ?? articles[index + 1] ?? null;
}
