import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";

// Tests of the stand-in servers. Each test file starts its own stand-ins on
// free loopback ports, so files run in parallel without sharing state.
export default defineConfig({
  root: fileURLToPath(new URL(".", import.meta.url)),
  test: {
    include: ["**/*.test.ts"],
    environment: "node",
    testTimeout: 20_000,
    hookTimeout: 20_000,
  },
});
