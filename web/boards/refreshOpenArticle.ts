// Reloading the open article in place: its text, attachments and comments
// and its entry in the list change; the comment being typed, its targets
// and the view mode stay.
import { normalizeArticle } from "../server/featureRecords";
import type { BoardPaneApi } from "./types";

/**
 * `current` answers the pane as it is now: the answer is dropped when
 * another article was opened (or the open one closed) while it was on its way.
 */
export async function refreshOpenArticle(current: () => BoardPaneApi): Promise<void> {
  const asked = current();
  const open = asked.openedArticle;
  if (open === null) return;
  try {
    const article = normalizeArticle(await asked.link.rpc("getBoardArticle", { article_id: open.id }));
    if (article === null || article.id !== open.id) throw new Error("the server answered no such article");
    const pane = current();
    if (pane.openedArticle?.id !== open.id) return;
    pane.setOpenedArticle(article);
    pane.setArticles((articles) => articles.map((entry) => (entry.id === article.id ? article : entry)));
  } catch (error) {
    console.error("Failed to refresh board:", error);
  }
}
