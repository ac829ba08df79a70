// The real program under Xvfb, driven by WebKitWebDriver. Each test file
// brings up its own X server, session bus and driver (see harness/), so
// files run one after another and tests within a file in order.
//
//   npx vitest run --config e2e/vitest.config.ts
//
// HALVOREN_BINARY selects the executable (default build/src/halvoren).
import { fileURLToPath } from "node:url";

import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    root: fileURLToPath(new URL("..", import.meta.url)),
    include: ["e2e/**/*.e2e.test.ts"],
    environment: "node",
    pool: "forks",
    fileParallelism: false,
    maxWorkers: 1,
    sequence: { concurrent: false, shuffle: false },
    testTimeout: 120_000,
    hookTimeout: 120_000,
    teardownTimeout: 60_000,
  },
});
