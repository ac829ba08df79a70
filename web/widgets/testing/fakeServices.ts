// Services that reach nothing, for tests and test pages: a real-time client
// whose socket never opens, a cache that holds nothing and a fetch that
// always fails. A test swaps in the parts it scripts (a cache read that
// answers, a server whose calls it answers itself). Test-only: shipped code
// never imports this.
import { RealtimeClient } from "../../server/realtimeClient";
import { StorageClient } from "../../server/storage";
import type { createAppContext } from "../../app";

type Services = Parameters<typeof createAppContext>[0];
type CacheService = Services["cache"];

/** A cache that holds nothing: every read answers an empty list, every write succeeds; `overrides` replace methods. */
export function emptyCache(overrides: Partial<CacheService> = {}): CacheService {
  const none = () => Promise.resolve();
  return {
    loadCachedTenants: () => Promise.resolve([]),
    replaceCachedTenants: none,
    loadCachedChannels: () => Promise.resolve([]),
    replaceCachedChannels: none,
    deleteCachedChannel: none,
    deleteCachedMessage: none,
    loadCachedFriends: () => Promise.resolve([]),
    replaceCachedFriends: none,
    loadCachedMessages: () => Promise.resolve([]),
    saveCachedMessages: none,
    clearLocalCache: none,
    ...overrides,
  };
}

/** A real-time client whose socket never opens. */
export function offlineRealtime(): Services["realtime"] {
  return new RealtimeClient(
    {
      openSocket: () => {
        throw new Error("no server in this test");
      },
    },
    null,
  );
}

/** A real-time client that hands every call to `rpc`, for tests that script the server's answers. */
export function scriptedRealtime(rpc: (method: string, params: unknown) => Promise<unknown>): Services["realtime"] {
  return { rpc } as unknown as Services["realtime"];
}

export function fakeServices(
  cache: Partial<CacheService> = {},
  parts: Partial<Omit<Services, "cache">> = {},
): Services {
  return {
    realtime: parts.realtime ?? offlineRealtime(),
    fetch: parts.fetch ?? (() => Promise.reject(new Error("no network in this test"))),
    cache: emptyCache(cache),
    storage: parts.storage ?? new StorageClient(),
  };
}
