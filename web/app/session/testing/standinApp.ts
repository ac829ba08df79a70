// An app context whose real-time client is signed in to the stand-in API
// server (real sockets, real tokens), with a page (happy-dom's window and
// document), web storage in memory and a recording cache. Test-only.
import { randomUUID } from "node:crypto";
import { Window } from "happy-dom";
import { vi } from "vitest";
import type { Standins } from "../../../../standin/index.ts";
import { signIn } from "../../../../standin/testing/browser.ts";
import { RealtimeClient, type SocketLike } from "../../../server/realtimeClient";
import { normalizeUser, type Tenant, type User } from "../../../server/records";
import { StorageClient } from "../../../server/storage";
import { MemoryStorage } from "../../../server/testing/memoryStorage";
import { getDeviceId, resetTokenMemoryForTests, storeTokens } from "../../../server/tokens";
import { createAppContext, type AppContext, type AppContextOptions } from "../../appContext";
import type { CacheService } from "../../services";
import { resetDeviceRegistrationForTests } from "../deviceRegistration";
import { openNodeSocket } from "../../../server/testing/nodeSocket";

/** The cache as a list of calls and a few rows. */
export interface MemoryCache extends CacheService {
  calls: string[];
  channels: Awaited<ReturnType<CacheService["loadCachedChannels"]>>;
  tenants: Tenant[];
}

export function memoryCache(): MemoryCache {
  const cache: MemoryCache = {
    calls: [],
    channels: [],
    tenants: [],
    loadCachedTenants: () => Promise.resolve(cache.tenants),
    replaceCachedTenants: (tenants) => {
      cache.calls.push("replaceCachedTenants");
      cache.tenants = [...tenants];
      return Promise.resolve();
    },
    loadCachedChannels: () => Promise.resolve(cache.channels),
    replaceCachedChannels: () => {
      cache.calls.push("replaceCachedChannels");
      return Promise.resolve();
    },
    deleteCachedChannel: (id) => {
      cache.calls.push(`deleteCachedChannel ${id}`);
      return Promise.resolve();
    },
    deleteCachedMessage: (id) => {
      cache.calls.push(`deleteCachedMessage ${id}`);
      return Promise.resolve();
    },
    loadCachedFriends: () => Promise.resolve([]),
    replaceCachedFriends: () => {
      cache.calls.push("replaceCachedFriends");
      return Promise.resolve();
    },
    loadCachedMessages: () => Promise.resolve([]),
    saveCachedMessages: () => Promise.resolve(),
    clearLocalCache: () => Promise.resolve(),
  };
  return cache;
}

/** Each opened URL is kept. */
function openSocket(url: string, opened: URL[]): SocketLike {
  opened.push(new URL(url));
  return openNodeSocket(url).socket;
}

export interface StandinApp {
  app: AppContext;
  client: RealtimeClient;
  cache: MemoryCache;
  user: User;
  /** The socket addresses the client opened, in order. */
  sockets: URL[];
}

/** A page: window, document and web storage. Answers its removal. */
export function installPage(): () => void {
  const page = new Window({ url: "http://localhost/" });
  vi.stubGlobal("window", page);
  vi.stubGlobal("document", page.document);
  vi.stubGlobal("Event", page.Event);
  vi.stubGlobal("localStorage", new MemoryStorage());
  return () => {
    vi.unstubAllGlobals();
    void page.happyDOM.close();
  };
}

/** Signs Alice in at the stand-ins; the session is not started. */
export async function standinApp(standins: Standins, options: AppContextOptions = {}): Promise<StandinApp> {
  resetDeviceRegistrationForTests();
  resetTokenMemoryForTests();
  const answer = await signIn(standins.urls.auth);
  await storeTokens({ access_token: answer.access_token });
  const sockets: URL[] = [];
  const client = new RealtimeClient(
    {
      wsUrl: standins.urls.ws,
      openSocket: (url) => openSocket(url, sockets),
      getValidAccessToken: () => Promise.resolve(answer.access_token),
      refreshAccessToken: () => Promise.resolve(null),
      getRefreshToken: () => answer.refresh_token,
      clearTokens: () => Promise.resolve(),
      getDeviceId,
      getAppVersion: () => Promise.resolve("1.0.60"),
      randomId: () => randomUUID(),
    },
    null,
  );
  const raw = standins.world.users.get(standins.options.signInUserId ?? "");
  const user = normalizeUser(raw);
  if (user === null) throw new Error("the stand-in has no signed-in user");
  const cache = memoryCache();
  const app = createAppContext(
    { realtime: client, fetch: (url, init) => fetch(url, init), cache, storage: StorageClient.client() },
    { user, ...options },
  );
  return { app, client, cache, user, sockets };
}
