// Services for unit tests of the sidebar: a real-time client whose socket
// never opens, a cache that holds nothing (every read answers an empty
// list, every write succeeds, whatever methods the cache has), a fetch that
// always fails. Test-only: shipped code never imports this file.
import type { createAppContext } from "../../app";
import { RealtimeClient } from "../../server/realtimeClient";
import { StorageClient } from "../../server/storage";

type Services = Parameters<typeof createAppContext>[0];

export function offlineServices(): Services {
  const emptyCache = new Proxy(
    {},
    { get: (_, name) => (typeof name === "string" ? () => Promise.resolve([]) : undefined) },
  ) as Services["cache"];
  return {
    realtime: new RealtimeClient(
      {
        openSocket: () => {
          throw new Error("no server in this test");
        },
      },
      null,
    ),
    fetch: () => Promise.reject(new Error("no network in this test")),
    cache: emptyCache,
    storage: new StorageClient(),
  };
}
