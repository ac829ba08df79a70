// The calls the message list makes, as a narrow slice of the real-time
// client's `rpc` (tests hand in a table of answers instead).
import type * as localCache from "../server/localCache";
import type { RpcParams, RpcResult } from "../server/rpcCatalogue";

export type ListMethod = "getMessages" | "getDeletedMessages" | "markAsRead" | "getPinnedMessages";

export type ListRpc = <M extends ListMethod>(method: M, params: RpcParams<M>) => Promise<RpcResult<M>>;

/** The local cache operations the list uses; their failures are ignored. */
export type ListCache = Pick<typeof localCache, "loadCachedMessages" | "saveCachedMessages" | "deleteCachedMessage">;
