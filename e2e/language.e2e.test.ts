// The interface's language in the real program: a stored choice at start
// (document language and tray menu), and a language added from the storage
// server, downloaded once, shown when chosen (texts and dates), and not
// downloaded again at the next start.
import { readFileSync } from "node:fs";
import { join } from "node:path";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { SEED, startStandins, type Standins } from "../standin/index.ts";
import { localRunOptions } from "../standin/options.ts";
import { waitForBridge } from "./harness/bridge.js";
import { servePageModule, type ServedModule } from "./harness/pageModule.js";
import { REPO_ROOT } from "./harness/program.js";
import { probeTrayItem, startStatusNotifierWatcher, type StatusNotifierWatcher } from "./harness/tray.js";
import { waitFor } from "./harness/wait.js";
import type { WebDriverSession } from "./harness/webdriver.js";
import { useTestSession } from "./harness/vitest.js";

const session = useTestSession();
const FOLDER = "public/halvoren/i18n/desktop";
const ITALIAN = {
  login: { subtitle: "Famiglia, amici, squadre: conversazioni semplici" },
  tray: { open: "Apri Halvoren", quit: "Esci" },
};
const MANIFEST = {
  languages: [{ code: "it", version: "1.0", name: "Italian", nativeName: "Italiano", dateLocale: "it-IT" }],
};

let standins: Standins;
let watcher: StatusNotifierWatcher | null = null;
let probe: ServedModule | null = null;

function catalogue(language: string): { tray: { open: string; quit: string } } {
  return JSON.parse(readFileSync(join(REPO_ROOT, "web", "locales", `${language}.json`), "utf8")) as {
    tray: { open: string; quit: string };
  };
}

function publish(name: string, body: unknown): void {
  standins.control.putStorageObject(`${FOLDER}/${name}`, "application/json", Buffer.from(JSON.stringify(body)));
}

beforeAll(async () => {
  // The program is built for the local profile: the stand-ins must be on its ports.
  const { ports, ...options } = localRunOptions(SEED.users.alice);
  standins = await startStandins({ ...options, ports });
  publish("manifest.json", MANIFEST);
  publish("it.json", ITALIAN);
  const s = session();
  watcher = await startStatusNotifierWatcher(s.env, join(s.home.work, "tray.json"), s.log);
  probe = await servePageModule(join(REPO_ROOT, "e2e/fixtures/language-probe/probe.ts"));
});

// Hooks run last-registered first: these end before the session does.
afterAll(async () => {
  await probe?.stop();
  await watcher?.process.stop();
  await standins?.stop();
});

/** The GETs of a pack file or the manifest the storage stand-in answered. */
function fetches(name: string): number {
  return standins.control
    .readLog()
    .filter((entry) => entry.server === "storage" && entry.path?.startsWith(`/${FOLDER}/${name}?`) === true).length;
}

async function trayLabels(): Promise<unknown[]> {
  const s = session();
  const [program] = s.programProcesses();
  if (program === undefined) throw new Error("no program is running");
  const service = `org.kde.StatusNotifierItem-${program.pid}-1`;
  const probed = await probeTrayItem(s.env, service);
  return probed.menu.layout.children.map((item) => item.properties.label);
}

async function waitForTrayLabels(expected: string[]): Promise<void> {
  let seen: unknown = null;
  await waitFor(
    async () => {
      seen = await trayLabels().catch((error: unknown) => String(error));
      return JSON.stringify(seen) === JSON.stringify(expected);
    },
    { timeoutMs: 20_000, what: `the tray menu ${JSON.stringify(expected)}`, detail: () => JSON.stringify(seen) },
  );
}

async function documentLanguage(driven: WebDriverSession): Promise<unknown> {
  return driven.executeSync("return document.documentElement.lang;");
}

async function waitForLanguage(driven: WebDriverSession, language: string): Promise<void> {
  let seen: unknown = null;
  await waitFor(
    async () => {
      seen = await documentLanguage(driven);
      return seen === language;
    },
    { timeoutMs: 20_000, what: `the document language ${language}`, detail: () => JSON.stringify(seen) },
  );
}

async function restartWith(driven: WebDriverSession | null, script: string): Promise<WebDriverSession> {
  const s = session();
  if (driven !== null) {
    await driven.executeSync(script);
    await s.closeProgram(driven);
  }
  const next = await s.openProgram();
  await waitForBridge(next);
  return next;
}

describe("a language from the storage server", () => {
  it("is downloaded once, shown with its texts and dates when chosen, and not downloaded at the next start", async () => {
    const s = session();
    standins.control.clearLog();
    let driven = await restartWith(null, "");
    try {
      await waitFor(() => fetches("it.json") === 1, { timeoutMs: 20_000, what: "the Italian pack's download" });
      expect(fetches("manifest.json")).toBe(1);
      // Not chosen yet: the system's language (English here) stays.
      await waitForLanguage(driven, "en");

      driven = await restartWith(driven, "localStorage.setItem('halvoren_language', 'it');");
      await waitForLanguage(driven, "it");
      await waitFor(
        async () =>
          (await driven.executeSync(`return document.querySelector(".login-subtitle")?.textContent ?? null;`)) ===
          ITALIAN.login.subtitle,
        { timeoutMs: 15_000, what: "the pack's sign-in subtitle" },
      );
      await waitForTrayLabels([ITALIAN.tray.open, ITALIAN.tray.quit]);

      // Dates of the chosen language, as the page's formatters get them in this engine.
      const dates = (await driven.executeAsync(
        `const done = arguments[arguments.length - 1];
         import(arguments[0]).then((m) => m.dateProbe(), (e) => ({ error: String(e) })).then(done);`,
        [probe?.url ?? ""],
      )) as { locale?: string; month?: string; error?: string };
      expect(dates).toEqual({ locale: "it-IT", month: "marzo" });

      // The manifest is read at every start; the unchanged pack is not fetched again.
      await waitFor(() => fetches("manifest.json") === 2, { timeoutMs: 20_000, what: "the second manifest read" });
      expect(fetches("it.json")).toBe(1);
    } finally {
      await s.closeProgram(driven).catch(() => undefined);
    }
  });
});

describe("a stored language at start", () => {
  it("th gives the document language th and the Thai texts in the tray menu", async () => {
    const s = session();
    let driven = await restartWith(null, "");
    try {
      driven = await restartWith(driven, "localStorage.setItem('halvoren_language', 'th');");
      await waitForLanguage(driven, "th");
      const { tray } = catalogue("th");
      await waitForTrayLabels([tray.open, tray.quit]);
    } finally {
      await s.closeProgram(driven).catch(() => undefined);
    }
  });
});
