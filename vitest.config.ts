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
    },
  }),
);
