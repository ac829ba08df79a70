// Deletions that happened elsewhere while the channel was not open, read
// page by page from the server's tombstones after a stored cursor.
import { normalizeTombstonePage } from "../server/records";
import { RpcError } from "../server/rpcCatalogue";
import type { ListRpc } from "./listServer";

export const DELETED_SINCE_KEY_PREFIX = "halvoren_deleted_since_";
export const DELETION_SYNC_MAX_REQUESTS = 10;
const TOMBSTONE_PAGE_SIZE = 500;

export type CursorStorage = Pick<Storage, "getItem" | "setItem" | "removeItem">;

export interface DeletionSyncDeps {
  rpc: ListRpc;
  storage: CursorStorage;
}

/**
 * Reads the tombstones of the channel, at most ten requests, handing each
 * page's ids to `onDeleted` before the next request and storing the cursor
 * as soon as it is known. A cursor the server refuses (an error answer, not
 * a lost link) is dropped and the read starts once more from the beginning:
 * otherwise every later sync would fail the same way. Failures are logged.
 */
export async function syncDeletedMessages(
  deps: DeletionSyncDeps,
  channelId: string,
  onDeleted: (ids: string[]) => Promise<void>,
): Promise<void> {
  const key = DELETED_SINCE_KEY_PREFIX + channelId;
  let since = deps.storage.getItem(key) ?? undefined;
  let restarted = false;
  try {
    for (let request = 0; request < DELETION_SYNC_MAX_REQUESTS; request += 1) {
      let raw: unknown;
      try {
        raw = await deps.rpc("getDeletedMessages", {
          channel_id: channelId,
          limit: TOMBSTONE_PAGE_SIZE,
          ...(since === undefined ? {} : { since }),
        });
      } catch (error) {
        if (!(error instanceof RpcError) || since === undefined || restarted) throw error;
        console.warn("[MSG] deletion cursor refused, reading from the start:", error.message);
        deps.storage.removeItem(key);
        since = undefined;
        restarted = true;
        continue;
      }
      const page = normalizeTombstonePage(raw);
      await onDeleted(page.message_ids);
      if (page.next_since !== "") {
        since = page.next_since;
        deps.storage.setItem(key, since);
      }
      if (!page.has_more) return;
    }
  } catch (error) {
    console.error("[MSG] deletion sync failed:", error);
  }
}
