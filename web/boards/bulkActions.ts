// Moving and deleting the selected articles one after another. The first
// failure stops the run; the caller learns what was already done, so the
// list can drop what is gone and keep the rest selected.
import type { OwnActionEcho } from "./types";
import type { BoardRpc } from "./types";

export interface BulkOutcome {
  /** Ids the server has acted on, in order. */
  done: string[];
  /** The id that failed and those not tried after it; empty when all succeeded. */
  left: string[];
  error: unknown;
}

async function runInOrder(ids: readonly string[], act: (id: string) => Promise<void>): Promise<BulkOutcome> {
  const done: string[] = [];
  for (const [index, id] of ids.entries()) {
    try {
      await act(id);
    } catch (error) {
      return { done, left: ids.slice(index), error };
    }
    done.push(id);
  }
  return { done, left: [], error: null };
}

/** `categoryId` "" moves the articles out of every category. */
export function moveArticles(rpc: BoardRpc, ids: readonly string[], categoryId: string): Promise<BulkOutcome> {
  return runInOrder(ids, async (id) => {
    await rpc("updateBoardArticle", { article_id: id, category_id: categoryId });
  });
}

/**
 * Each id enters the echo set before its delete, so its push does not reload
 * the list; a failed delete takes it out again, as no push will come.
 */
export function deleteArticles(rpc: BoardRpc, echo: OwnActionEcho, ids: readonly string[]): Promise<BulkOutcome> {
  return runInOrder(ids, async (id) => {
    echo.add(id);
    try {
      await rpc("deleteBoardArticle", { article_id: id });
    } catch (error) {
      echo.cancel(id);
      throw error;
    }
  });
}
