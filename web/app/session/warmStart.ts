// What the cache holds is shown at once, before the server answers. A
// list the server already sent is never replaced by the cached one. The
// boot may have read the lists already for the first render: a list the
// root already shows is not read again.
import { normalizeChannel, type Channel, type Tenant } from "../../server/records";
import type { AppContext } from "../appContext";
import type { CacheService } from "../services";

export interface CachedLists {
  tenants: Tenant[];
  channels: Channel[];
}

async function cachedTenants(cache: CacheService): Promise<Tenant[]> {
  try {
    return await cache.loadCachedTenants();
  } catch (error) {
    console.warn("[DB] cached workspaces unreadable:", error);
    return [];
  }
}

async function cachedChannels(cache: CacheService): Promise<Channel[]> {
  try {
    return (await cache.loadCachedChannels()).flatMap((cached) => normalizeChannel(cached) ?? []);
  } catch (error) {
    console.warn("[DB] cached channels unreadable:", error);
    return [];
  }
}

/** Both cached lists, read side by side; an unreadable one is empty. */
export async function readCachedLists(cache: CacheService): Promise<CachedLists> {
  const [tenants, channels] = await Promise.all([cachedTenants(cache), cachedChannels(cache)]);
  return { tenants, channels };
}

export async function warmStart(app: AppContext): Promise<void> {
  // Both reads go out at once; each list shows as soon as it is read.
  await Promise.all([warmTenants(app), warmChannels(app)]);
}

async function warmTenants(app: AppContext): Promise<void> {
  if (app.stores.workspace.get().tenants.length > 0) return;
  const tenants = await cachedTenants(app.services.cache);
  if (tenants.length > 0 && app.stores.workspace.get().tenants.length === 0) app.stores.workspace.update({ tenants });
}

async function warmChannels(app: AppContext): Promise<void> {
  if (app.stores.channels.get().channels.length > 0) return;
  const channels = await cachedChannels(app.services.cache);
  if (channels.length > 0 && !app.stores.channels.get().confirmed)
    app.stores.channels.set({ channels, confirmed: false });
}
