// The warm start: the cached lists shown before the server answers, read
// once (not again when the boot already handed them to the root), and
// never over a list the server sent.
import { describe, expect, it, vi } from "vitest";
import type { CachedChannel } from "../../server/localCache";
import { normalizeChannel, normalizeTenant, type Channel, type Tenant } from "../../server/records";
import { createAppContext, type AppContextOptions } from "../appContext";
import { fakeServices } from "../../widgets/testing/fakeServices";
import { readCachedLists, warmStart } from "./warmStart";

const channel = (id: string): Channel => {
  const read = normalizeChannel({
    id,
    type: "group",
    name: id,
    owner_id: "u1",
    created_at: "2025-01-01T00:00:00.000Z",
  });
  if (read === null) throw new Error("fixture");
  return read;
};
const tenant: Tenant = (() => {
  const read = normalizeTenant({ id: "t1", name: "Northwind" });
  if (read === null) throw new Error("fixture");
  return read;
})();

function setup(options: AppContextOptions = {}, cachedChannels = [channel("cached")]) {
  const loadCachedTenants = vi.fn(() => Promise.resolve([tenant]));
  // The cache answers the channels' own fields; the records carry them all.
  const loadCachedChannels = vi.fn(() => Promise.resolve(cachedChannels as CachedChannel[]));
  const app = createAppContext(fakeServices({ loadCachedTenants, loadCachedChannels }), options);
  return { app, loadCachedTenants, loadCachedChannels };
}

const ids = (list: { id: string }[]) => list.map((item) => item.id);

describe("warm start", () => {
  it("shows both cached lists, the channels as not yet confirmed", async () => {
    const { app } = setup();
    await warmStart(app);
    expect(ids(app.stores.workspace.get().tenants)).toEqual(["t1"]);
    expect(app.stores.channels.get()).toMatchObject({ confirmed: false });
    expect(ids(app.stores.channels.get().channels)).toEqual(["cached"]);
  });

  it("reads nothing again when the boot handed the lists to the root", async () => {
    const { app, loadCachedTenants, loadCachedChannels } = setup({
      cached: { tenants: [tenant], channels: [channel("from boot")] },
    });
    await warmStart(app);
    expect(loadCachedTenants).not.toHaveBeenCalled();
    expect(loadCachedChannels).not.toHaveBeenCalled();
    expect(ids(app.stores.channels.get().channels)).toEqual(["from boot"]);
  });

  it("leaves a list the server sent while the cache was read", async () => {
    const { app } = setup();
    const warm = warmStart(app);
    app.stores.channels.set({ channels: [channel("server")], confirmed: true });
    await warm;
    expect(ids(app.stores.channels.get().channels)).toEqual(["server"]);
  });

  it("reads an unreadable list as empty and still gives the other", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const services = fakeServices({
      loadCachedTenants: () => Promise.resolve([tenant]),
      loadCachedChannels: () => Promise.reject(new Error("disk gone")),
    });
    const lists = await readCachedLists(services.cache);
    expect({ tenants: ids(lists.tenants), channels: lists.channels }).toEqual({ tenants: ["t1"], channels: [] });
    vi.restoreAllMocks();
  });
});
