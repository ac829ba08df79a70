import { fileURLToPath } from "node:url";
import { defineConfig, mergeConfig } from "vitest/config";
import viteConfig from "./vite.config.ts";

// Unit tests of the page code, with the page's own build settings. The
// end-to-end suite has its own config under e2e/; the stand-in servers are
// exercised from there.
export default mergeConfig(
  viteConfig,
  defineConfig({
    root: fileURLToPath(new URL(".", import.meta.url)),
    test: {
      include: ["web/**/*.test.{ts,tsx}"],
      exclude: ["**/node_modules/**", "e2e/**", "standin/**", "dist/**"],
      passWithNoTests: true,
      // The files run side by side; on a CI machine with fewer cores a test
      // that loads modules afresh can pass Vitest's 5 s default.
      testTimeout: 20_000,
    },
  }),
);
