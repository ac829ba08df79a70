// Debian's Chromium, found on PATH and driven through playwright-core. No
// browser is ever downloaded.
import { accessSync, constants } from "node:fs";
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

export function launchChromium(): Promise<Browser> {
  return chromium.launch({ executablePath: findChromium(), headless: true });
}

/** One browser for a test file: launched before its first test, closed after its last. */
export function useChromium(): () => Browser {
  let browser: Browser | null = null;
  beforeAll(async () => {
    browser = await launchChromium();
  });
  afterAll(async () => {
    const current = browser;
    browser = null;
    await current?.close();
  });
  return () => {
    if (browser === null) throw new Error("Chromium is not running (did beforeAll fail?)");
    return browser;
  };
}
