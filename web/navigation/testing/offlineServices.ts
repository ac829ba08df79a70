// Services for unit tests of the sidebar: a real-time client whose socket
// never opens, a cache that holds nothing, a fetch that always fails.
// Test-only: shipped code never imports this file.
import type { createAppContext } from "../../app";
import { fakeServices } from "../../widgets/testing/fakeServices";

type Services = Parameters<typeof createAppContext>[0];

export function offlineServices(): Services {
  return fakeServices();
}
