// Screen tests: the front-end's widgets in Debian's Chromium, on test-only
// pages built from e2e/screens/pages and served on 127.0.0.1, with a fake
// command bridge.
//
//   npx vitest run --config e2e/screens/vitest.config.ts
import { fileURLToPath } from "node:url";

import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    root: fileURLToPath(new URL("../..", import.meta.url)),
    include: ["e2e/screens/**/*.screen.test.ts"],
    environment: "node",
    globalSetup: ["e2e/screens/globalSetup.ts"],
    fileParallelism: false,
    testTimeout: 60_000,
    hookTimeout: 120_000,
  },
});
