// What the front-end talks to, in one object handed to the app at boot:
// the real-time client, REST, the local cache and the storage client. Tests
// hand in stand-in-backed or fake ones instead of mocking modules.
import * as localCache from "../server/localCache";
import { appFetch } from "../server/appFetch";
import { realtimeClient, type RealtimeClient } from "../server/realtimeClient";
import type { Fetcher } from "../server/rest";
import { StorageClient } from "../server/storage";

/** The local cache calls the app shell makes (each fails softly where its caller says so). */
export type CacheService = Pick<
  typeof localCache,
  | "loadCachedTenants"
  | "replaceCachedTenants"
  | "loadCachedChannels"
  | "replaceCachedChannels"
  | "deleteCachedChannel"
  | "deleteCachedMessage"
  | "loadCachedFriends"
  | "replaceCachedFriends"
  | "loadCachedMessages"
  | "saveCachedMessages"
  | "clearLocalCache"
>;

export interface Services {
  realtime: RealtimeClient;
  /** HTTP through the shell's client when inside the shell (`appFetch`). */
  fetch: Fetcher;
  cache: CacheService;
  storage: StorageClient;
}

export function defaultServices(): Services {
  return {
    realtime: realtimeClient,
    fetch: appFetch,
    cache: localCache,
    storage: StorageClient.client(),
  };
}
