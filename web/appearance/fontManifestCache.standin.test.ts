// @vitest-environment node
// The font manifest refresh against the storage stand-in: one fetch for
// concurrent callers, six hours of reuse, and what a bad manifest leaves.
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { startStandins, type Standins } from "../../standin/index.ts";
import { serverConfig } from "../server/serverConfig";
import { BUILTIN_FONT_MANIFEST } from "./fontManifest";
import {
  FONT_MANIFEST_KEY,
  FONT_MANIFEST_TTL_MS,
  FONT_MANIFEST_URL,
  getFontManifest,
  refreshFontManifest,
} from "./fontManifestCache";

const MANIFEST_PATH = "public/halvoren/fonts/manifest.json";
let standins: Standins;
let warnings: string[];
const stored = new Map<string, string>();

beforeAll(async () => {
  standins = await startStandins();
  vi.stubGlobal("localStorage", {
    getItem: (key: string) => stored.get(key) ?? null,
    setItem: (key: string, value: string) => void stored.set(key, value),
    removeItem: (key: string) => void stored.delete(key),
  });
});
afterAll(async () => {
  vi.unstubAllGlobals();
  await standins.stop();
});
beforeEach(() => {
  stored.clear();
  standins.control.clearLog();
  warnings = [];
  vi.spyOn(console, "warn").mockImplementation((...args: unknown[]) => void warnings.push(args.map(String).join(" ")));
});

const fetchFromStandin = (url: string, init?: RequestInit) =>
  fetch(url.replace(serverConfig.storageUrl, standins.urls.storage), init);

function publish(manifest: unknown): void {
  standins.control.putStorageObject(MANIFEST_PATH, "application/json", Buffer.from(JSON.stringify(manifest)));
}

function manifestGets(): number {
  return standins.control.readLog(0).filter((entry) => entry.path?.startsWith(`/${MANIFEST_PATH}`)).length;
}

const gaeguOnly = { version: 7, fonts: BUILTIN_FONT_MANIFEST.fonts.filter((font) => font.key === "gaegu") };

describe("refreshFontManifest", () => {
  it("serves concurrent callers from one fetch and keeps the result for six hours", async () => {
    expect(FONT_MANIFEST_URL).toBe(`${serverConfig.storageUrl}/${MANIFEST_PATH}`);
    publish(gaeguOnly);
    const [a, b] = await Promise.all([
      refreshFontManifest(false, fetchFromStandin),
      refreshFontManifest(false, fetchFromStandin),
    ]);
    expect(a).toEqual(gaeguOnly);
    expect(b).toEqual(gaeguOnly);
    expect(manifestGets()).toBe(1);
    expect(getFontManifest()).toEqual(gaeguOnly);

    expect(await refreshFontManifest(false, fetchFromStandin)).toEqual(gaeguOnly);
    expect(manifestGets()).toBe(1);
    await refreshFontManifest(true, fetchFromStandin);
    expect(manifestGets()).toBe(2);
  });

  it("fetches again once the cached manifest is six hours old", async () => {
    publish(gaeguOnly);
    const old = { version: 1, fonts: BUILTIN_FONT_MANIFEST.fonts.slice(0, 1) };
    stored.set(FONT_MANIFEST_KEY, JSON.stringify({ fetchedAt: Date.now() - FONT_MANIFEST_TTL_MS, data: old }));
    expect(await refreshFontManifest(false, fetchFromStandin)).toEqual(gaeguOnly);
    expect(manifestGets()).toBe(1);
  });

  it.each([
    [
      "every entry is bad",
      { version: 2, fonts: [{ ...gaeguOnly.fonts[0], cssFamily: "x</style>" }] },
      "manifest empty",
    ],
    ["it lists no fonts", { version: 2, fonts: [] }, "manifest empty"],
  ])("keeps the list it had when %s", async (_case, manifest, reason) => {
    publish(manifest);
    expect(await refreshFontManifest(true, fetchFromStandin)).toEqual(BUILTIN_FONT_MANIFEST);
    expect(stored.has(FONT_MANIFEST_KEY)).toBe(false);
    expect(warnings.some((line) => line.includes(reason))).toBe(true);
  });

  it("keeps the cached list when the server answers an error", async () => {
    standins.control.removeStorageObject(MANIFEST_PATH);
    stored.set(FONT_MANIFEST_KEY, JSON.stringify({ fetchedAt: 0, data: gaeguOnly }));
    expect(await refreshFontManifest(false, fetchFromStandin)).toEqual(gaeguOnly);
    expect(warnings.some((line) => line.includes("manifest HTTP 404"))).toBe(true);
  });

  it("drops the bad entries of a fetched manifest and keeps the good ones", async () => {
    const bad = {
      ...gaeguOnly.fonts[0],
      key: "bad",
      files: [{ ...gaeguOnly.fonts[0]?.files[0], url: "file:///etc/x" }],
    };
    publish({ version: 3, fonts: [bad, ...gaeguOnly.fonts] });
    expect(await refreshFontManifest(true, fetchFromStandin)).toEqual({ version: 3, fonts: gaeguOnly.fonts });
  });
});
