// Debian's Chromium, found on PATH and driven through playwright-core. No
// browser is ever downloaded.
import { accessSync, constants, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { delimiter, join } from "node:path";

import { chromium, type Browser } from "playwright-core";
import { afterAll, beforeAll } from "vitest";

const NAMES = ["chromium", "chromium-browser"];

export function findChromium(path = process.env.PATH ?? ""): string {
  for (const dir of path.split(delimiter).filter(Boolean)) {
    for (const name of NAMES) {
      const candidate = join(dir, name);
      try {
        accessSync(candidate, constants.X_OK);
        return candidate;
      } catch {
        // Not here; keep looking.
      }
    }
  }
  throw new Error(`no ${NAMES.join(" or ")} on PATH; install Debian's chromium package`);
}

/**
 * Chromium with a throw-away home: its profile lives in a folder of
 * Playwright's own, but crash reports and desktop settings would still go
 * to the user's ~/.config and ~/.cache. Remove `home` once the browser is closed.
 */
export async function launchChromium(home: string, args: string[] = []): Promise<Browser> {
  const env: Record<string, string> = {};
  for (const [key, value] of Object.entries(process.env)) if (value !== undefined) env[key] = value;
  Object.assign(env, {
    HOME: home,
    XDG_CONFIG_HOME: join(home, ".config"),
    XDG_CACHE_HOME: join(home, ".cache"),
    XDG_DATA_HOME: join(home, ".local", "share"),
  });
  return chromium.launch({ executablePath: findChromium(), headless: true, env, args });
}

/** One browser for a test file (started with `args`): launched before its first test, closed after its last. */
export function useChromium(args: string[] = []): () => Browser {
  let browser: Browser | null = null;
  let home: string | null = null;
  beforeAll(async () => {
    home = mkdtempSync(join(tmpdir(), "halvoren-chromium-"));
    browser = await launchChromium(home, args);
  });
  afterAll(async () => {
    const current = browser;
    browser = null;
    await current?.close();
    if (home !== null) rmSync(home, { recursive: true, force: true });
    home = null;
  });
  return () => {
    if (browser === null) throw new Error("Chromium is not running (did beforeAll fail?)");
    return browser;
  };
}
