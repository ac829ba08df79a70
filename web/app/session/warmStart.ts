// What the cache holds is shown at once, before the server answers. A
// list the server already sent is never replaced by the cached one.
import { normalizeChannel } from "../../server/records";
import type { AppContext } from "../appContext";

export async function warmStart(app: AppContext): Promise<void> {
  const cache = app.services.cache;
  try {
    const tenants = await cache.loadCachedTenants();
    if (tenants.length > 0 && app.stores.workspace.get().tenants.length === 0) app.stores.workspace.update({ tenants });
  } catch (error) {
    console.warn("[DB] cached workspaces unreadable:", error);
  }
  try {
    const channels = (await cache.loadCachedChannels()).flatMap((cached) => normalizeChannel(cached) ?? []);
    if (channels.length > 0 && !app.stores.channels.get().confirmed)
      app.stores.channels.set({ channels, confirmed: false });
  } catch (error) {
    console.warn("[DB] cached channels unreadable:", error);
  }
}
