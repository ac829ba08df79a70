// Makes the test browser (fixtures/browser/test_browser.mjs) the desktop's
// handler of web links in a session's throw-away home, the way a user's
// default browser is chosen: a desktop entry plus mimeapps.list.
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { REPO_ROOT } from "./program.js";
import type { TempHome } from "./home.js";

const ENTRY = "halvoren-test-browser.desktop";
const SCRIPT = join(REPO_ROOT, "e2e", "fixtures", "browser", "test_browser.mjs");

export interface BrowserVisit {
  ok: boolean;
  visited?: string[];
  status?: number;
  title?: string;
  /** The fragment of the address the browser was given, when it had one. */
  fragment?: string;
  error?: string;
}

export interface TestBrowser {
  /** Each run of the browser, oldest first. */
  visits(): BrowserVisit[];
}

export function installTestBrowser(home: TempHome): TestBrowser {
  const log = join(home.work, "browser.log");
  const applications = join(home.dataHome, "applications");
  mkdirSync(applications, { recursive: true });
  // The log's path travels in the Exec line: the browser is started by the
  // desktop, which does not hand it the test's environment.
  writeFileSync(
    join(applications, ENTRY),
    [
      "[Desktop Entry]",
      "Type=Application",
      "Name=Halvoren Test Browser",
      `Exec=env HALVOREN_TEST_BROWSER_LOG=${log} ${process.execPath} ${SCRIPT} %u`,
      "MimeType=x-scheme-handler/http;x-scheme-handler/https;text/html;",
      "NoDisplay=true",
      "",
    ].join("\n"),
  );
  writeFileSync(
    join(home.configHome, "mimeapps.list"),
    [
      "[Default Applications]",
      `x-scheme-handler/http=${ENTRY}`,
      `x-scheme-handler/https=${ENTRY}`,
      `text/html=${ENTRY}`,
      "",
    ].join("\n"),
  );
  return {
    visits: () =>
      existsSync(log)
        ? readFileSync(log, "utf8")
            .split("\n")
            .filter((line) => line !== "")
            .map((line) => JSON.parse(line) as BrowserVisit)
        : [],
  };
}
