// Downloadable UI fonts in the real program (WebKitGTK, its IndexedDB and
// font loading): a font of the storage stand-in's manifest is downloaded
// once, applied and, after a restart, registered from the cache without the
// network; a file with a wrong digest is never applied or kept; a stored
// Thai choice draws the default font in the platform's fonts.
import { createHash } from "node:crypto";
import { readFileSync } from "node:fs";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { SEED, startStandins, type Standins } from "../standin/index.ts";
import { localRunOptions } from "../standin/options.ts";
import { FONT_FIXTURES } from "../standin/storage/fontFixtures.ts";
import { waitForBridge } from "./harness/bridge.js";
import { useTestSession } from "./harness/vitest.js";
import { waitFor } from "./harness/wait.js";
import type { WebDriverSession } from "./harness/webdriver.js";

const session = useTestSession();
let standins: Standins;
let driven: WebDriverSession | null = null;

const PEN_SOURCE = FONT_FIXTURES[0]?.source ?? "";
const PEN_BYTES = readFileSync(PEN_SOURCE);
const PEN_SHA = createHash("sha256").update(PEN_BYTES).digest("hex");
const WRONG_SHA = createHash("sha256").update("not the published file").digest("hex");
const PEN_PATH = "/public/halvoren/fonts/standin/StandinPen.ttf";
const SWAPPED_PATH = "/public/halvoren/fonts/standin/Swapped.ttf";
const MANIFEST_PATH = "/public/halvoren/fonts/manifest.json";

function entry(key: string, cssFamily: string, path: string, sha256: string): Record<string, unknown> {
  return {
    key,
    bundled: false,
    name: { ko: key, en: key },
    cssFamily,
    metrics: { sizeMultiplier: 1.28, desktop: { fontSizeAdjust: "0.665", lineHeight: "1.94" } },
    files: [
      {
        url: `${standins.urls.storage}${path}`,
        postScriptName: "NanumPen",
        format: "truetype",
        weight: 400,
        weightRange: [400, 700],
        bytes: PEN_BYTES.length,
        sha256,
      },
    ],
  };
}

function publishManifest(): void {
  const manifest = {
    version: 2,
    fonts: [
      {
        key: "default",
        bundled: true,
        name: { ko: "기본", en: "Default" },
        cssFamily: "Pretendard",
        metrics: { sizeMultiplier: 1, desktop: { fontSizeAdjust: "none", lineHeight: "1.4" } },
        files: [],
      },
      entry("standinPen", "StandinPen", PEN_PATH, PEN_SHA),
      // The right size, but not the bytes the digest names.
      entry("swapped", "SwappedPen", SWAPPED_PATH, WRONG_SHA),
    ],
  };
  const put = (path: string, type: string, bytes: Buffer) =>
    standins.control.putStorageObject(path.slice(1), type, bytes);
  put(MANIFEST_PATH, "application/json", Buffer.from(JSON.stringify(manifest)));
  put(PEN_PATH, "font/ttf", PEN_BYTES);
  put(SWAPPED_PATH, "font/ttf", PEN_BYTES);
}

function gets(path: string): number {
  return standins.control
    .readLog(0)
    .filter((e) => e.server === "storage" && e.name === "GET" && e.path?.split("?")[0] === path && e.status === 200)
    .length;
}

async function restart(storage: Record<string, string | null> = {}): Promise<WebDriverSession> {
  if (driven !== null) {
    await driven.executeSync(
      `const [changes] = arguments;
       for (const [key, value] of Object.entries(changes)) {
         if (value === null) localStorage.removeItem(key); else localStorage.setItem(key, value);
       }`,
      [storage],
    );
    await session().closeProgram(driven);
    driven = null;
  }
  standins.control.clearLog();
  driven = await session().openProgram();
  await waitForBridge(driven);
  return driven;
}

async function appFont(page: WebDriverSession): Promise<string> {
  return String(await page.executeSync('return document.documentElement.style.getPropertyValue("--app-font");'));
}

async function waitForAppFont(page: WebDriverSession, expected: (value: string) => boolean, what: string) {
  let last = "";
  return waitFor(
    async () => {
      last = await appFont(page);
      return expected(last) ? last : null;
    },
    { timeoutMs: 30_000, what, detail: () => `--app-font is ${JSON.stringify(last)}` },
  );
}

/** The digests kept in the page's font cache. */
async function cachedDigests(page: WebDriverSession): Promise<string[]> {
  return (await page.executeAsync(
    `const done = arguments[arguments.length - 1];
     const open = indexedDB.open("halvoren-fonts", 1);
     open.onupgradeneeded = () => open.result.createObjectStore("files");
     open.onerror = () => done(["open failed: " + open.error]);
     open.onsuccess = () => {
       const keys = open.result.transaction("files", "readonly").objectStore("files").getAllKeys();
       keys.onsuccess = () => { open.result.close(); done(keys.result.map(String)); };
       keys.onerror = () => done(["read failed: " + keys.error]);
     };`,
  )) as string[];
}

/** Waits until the page has received the whole file at `path`. */
async function waitForDownload(page: WebDriverSession, path: string): Promise<void> {
  await waitFor(
    async () =>
      (await page.executeSync(
        `const [path] = arguments;
         return performance.getEntriesByType("resource")
           .some((e) => new URL(e.name).pathname === path && e.responseEnd > 0);`,
        [path],
      )) === true,
    { timeoutMs: 30_000, what: `the page to receive ${path}` },
  );
}

beforeAll(async () => {
  const { ports, ...options } = localRunOptions(SEED.users.alice);
  standins = await startStandins({ ...options, ports });
  publishManifest();
  await restart();
});

afterAll(async () => {
  if (driven !== null) await session().closeProgram(driven);
  await standins?.stop();
});

describe("a downloadable font", () => {
  it("is downloaded once, applied as --app-font, and after a restart registered from IndexedDB", async () => {
    let page = await restart({ halvoren_font_family: "standinPen", halvoren_font_manifest: null });
    await waitForAppFont(page, (value) => value === '"StandinPen"', "the downloaded font to be applied");
    expect(gets(PEN_PATH)).toBe(1);
    expect(gets(MANIFEST_PATH)).toBe(1);
    expect(await page.executeSync('return document.fonts.check("16px StandinPen");')).toBe(true);
    expect(await page.executeSync('return document.documentElement.style.getPropertyValue("--app-line-height");')).toBe(
      "1.94",
    );
    expect(await cachedDigests(page)).toContain(PEN_SHA);

    page = await restart();
    await waitForAppFont(page, (value) => value === '"StandinPen"', "the cached font to be applied");
    expect(await page.executeSync('return document.fonts.check("16px StandinPen");')).toBe(true);
    // Neither the file nor (younger than six hours) the manifest was fetched again.
    expect(gets(PEN_PATH)).toBe(0);
    expect(gets(MANIFEST_PATH)).toBe(0);
  });

  it("with a wrong digest leaves the default font and nothing cached", async () => {
    let page = await restart({ halvoren_font_family: "swapped" });
    await waitFor(() => gets(SWAPPED_PATH) === 1, { timeoutMs: 30_000, what: "the page to fetch the swapped file" });
    await waitForDownload(page, SWAPPED_PATH);
    expect(await appFont(page)).toBe('"Pretendard"');

    // Had the file been kept, this start would register it without the network.
    page = await restart();
    await waitFor(() => gets(SWAPPED_PATH) === 1, { timeoutMs: 30_000, what: "the page to fetch the file again" });
    await waitForDownload(page, SWAPPED_PATH);
    expect(await cachedDigests(page)).not.toContain(WRONG_SHA);
    expect(await appFont(page)).toBe('"Pretendard"');
    expect(await page.executeSync('return [...document.fonts].some((f) => f.family.includes("SwappedPen"));')).toBe(
      false,
    );
  });
});

describe("the default font", () => {
  it("is the platform's font stack for a stored Thai choice", async () => {
    const page = await restart({ halvoren_font_family: "default", halvoren_language: "th" });
    const value = await waitForAppFont(page, (text) => text.includes("Thonburi"), "the system font stack");
    expect(value.replace(/\s+/g, " ")).toBe(
      '-apple-system, BlinkMacSystemFont, "Hiragino Sans", "PingFang SC", "PingFang TC", "Thonburi", "Segoe UI", ' +
        '"Yu Gothic UI", "Microsoft YaHei UI", "Microsoft JhengHei UI", "Leelawadee UI", sans-serif',
    );
    const family = String(await page.executeSync("return getComputedStyle(document.body).fontFamily;"));
    expect(family).toContain("Leelawadee UI");
  });
});
