// The test-only site: the pages under e2e/screens/pages, built by Vite with
// the program's own build settings (plugins, constants, asset naming).
import { fileURLToPath } from "node:url";

import { build, mergeConfig, type InlineConfig } from "vite";

import programConfig from "../../../vite.config.ts";

export const PAGES_DIR = fileURLToPath(new URL("../pages", import.meta.url));
export const SITE_DIR = fileURLToPath(new URL("../../../test-results/screens/site", import.meta.url));

export async function buildScreensSite(outDir = SITE_DIR): Promise<string> {
  const config: InlineConfig = mergeConfig(programConfig, {
    configFile: false,
    root: PAGES_DIR,
    publicDir: false,
    logLevel: "warn",
    build: { outDir, emptyOutDir: true },
  });
  await build(config);
  return outDir;
}
