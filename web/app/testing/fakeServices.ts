// Services that reach nothing, for tests and test pages of the app shell: a
// real-time client whose socket never opens, a cache that holds nothing and
// a fetch that always fails. Test-only: shipped code never imports this.
import { RealtimeClient } from "../../server/realtimeClient";
import { StorageClient } from "../../server/storage";
import type { CacheService, Services } from "../services";

export function fakeServices(cache: Partial<CacheService> = {}): Services {
  const realtime = new RealtimeClient(
    {
      openSocket: () => {
        throw new Error("no server in this test");
      },
    },
    null,
  );
  return {
    realtime,
    fetch: () => Promise.reject(new Error("no network in this test")),
    cache: {
      loadCachedTenants: () => Promise.resolve([]),
      replaceCachedTenants: () => Promise.resolve(),
      loadCachedChannels: () => Promise.resolve([]),
      replaceCachedChannels: () => Promise.resolve(),
      deleteCachedChannel: () => Promise.resolve(),
      deleteCachedMessage: () => Promise.resolve(),
      loadCachedFriends: () => Promise.resolve([]),
      replaceCachedFriends: () => Promise.resolve(),
      loadCachedMessages: () => Promise.resolve([]),
      saveCachedMessages: () => Promise.resolve(),
      clearLocalCache: () => Promise.resolve(),
      ...cache,
    },
    storage: new StorageClient(),
  };
}
