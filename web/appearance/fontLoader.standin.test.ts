// @vitest-environment node
// Downloadable fonts against the storage stand-in: the files it publishes
// match the built-in list, concurrent loads share one download, a bad file
// never reaches the cache or the engine, and a cached file needs no network.
import { createHash } from "node:crypto";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { startStandins, type Standins } from "../../standin/index.ts";
import type { FontFileCache } from "./fontCache";
import { createFontLoader, type FaceDescriptors, type FontLoader } from "./fontLoader";
import { BUILTIN_FONT_MANIFEST, findFont, type FontEntry } from "./fontManifest";
import { verifyFontFile } from "./fontVerify";

let standins: Standins;

beforeAll(async () => {
  standins = await startStandins();
});
afterAll(async () => {
  await standins.stop();
});
beforeEach(() => {
  standins.control.clearLog();
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

/** The stand-in's address in place of the build's storage server. */
function onStandin(url: string): string {
  const { pathname } = new URL(url);
  return `${standins.urls.storage}${pathname}`;
}

function withStandinUrls(font: FontEntry): FontEntry {
  return { ...font, files: font.files.map((file) => ({ ...file, url: onStandin(file.url) })) };
}

function memoryCache(): FontFileCache & { files: Map<string, ArrayBuffer> } {
  const files = new Map<string, ArrayBuffer>();
  return {
    files,
    read: (sha256) => Promise.resolve(files.get(sha256)),
    write: (sha256, bytes) => {
      files.set(sha256, bytes);
      return Promise.resolve();
    },
  };
}

interface Page {
  loader: FontLoader;
  faces: { family: string; descriptors: FaceDescriptors; size: number }[];
  changes: number;
}

/** One page's font loader over `cache`, recording the faces it registers. */
function openPage(cache: FontFileCache): Page {
  const page: Page = { loader: undefined as unknown as FontLoader, faces: [], changes: 0 };
  page.loader = createFontLoader({
    fetchFile: (url) => fetch(url),
    cache,
    verify: (bytes, size, sha256) => verifyFontFile(bytes, size, sha256),
    addFace: (family, bytes, descriptors) => {
      page.faces.push({ family, descriptors, size: bytes.byteLength });
      return Promise.resolve();
    },
    changed: () => {
      page.changes++;
    },
  });
  return page;
}

function storageGets(path: string): number {
  return standins.control
    .readLog(0)
    .filter((entry) => entry.server === "storage" && entry.name === "GET" && entry.path?.startsWith(path)).length;
}

const nanumPen = () => withStandinUrls(findFont(BUILTIN_FONT_MANIFEST, "nanumPen"));

describe("the built-in font list", () => {
  const files = BUILTIN_FONT_MANIFEST.fonts.flatMap((font) => font.files);

  it.each(files.map((file) => [new URL(file.url).pathname, file] as const))(
    "names %s with the size and digest the storage server publishes",
    async (_path, file) => {
      const response = await fetch(onStandin(file.url));
      expect(response.status).toBe(200);
      expect(await verifyFontFile(await response.arrayBuffer(), file.bytes, file.sha256)).toBe(true);
    },
  );
});

describe("loadFont", () => {
  it("shares one download between two loads of a font, then registers it from the cache", async () => {
    const cache = memoryCache();
    const first = openPage(cache);
    const font = nanumPen();
    const path = new URL(font.files[0]?.url ?? "").pathname;

    expect(await Promise.all([first.loader.loadFont(font), first.loader.loadFont(font)])).toEqual([true, true]);
    expect(storageGets(path)).toBe(1);
    expect(first.faces).toEqual([
      {
        family: "NanumPenScript",
        descriptors: { weight: "400 700", style: "normal", display: "swap" },
        size: font.files[0]?.bytes,
      },
    ]);
    expect(first.loader.isFontReady(font)).toBe(true);
    expect(first.changes).toBe(1);
    expect([...cache.files.keys()]).toEqual([font.files[0]?.sha256]);

    // The next start: faces again, bytes from the cache.
    const second = openPage(cache);
    expect(second.loader.isFontReady(font)).toBe(false);
    expect(await second.loader.loadFont(font)).toBe(true);
    expect(second.faces).toHaveLength(1);
    expect(storageGets(path)).toBe(1);
  });

  it("registers each face of a two-file font with its weight range", async () => {
    const page = openPage(memoryCache());
    const font = withStandinUrls(findFont(BUILTIN_FONT_MANIFEST, "gaegu"));
    expect(await page.loader.loadFont(font)).toBe(true);
    expect(page.faces.map((face) => [face.family, face.descriptors.weight])).toEqual([
      ["Gaegu", "400 500"],
      ["Gaegu", "600 700"],
    ]);
  });

  it("refuses a file of the right size with a wrong digest: not cached, not registered, not ready", async () => {
    const bytes = Buffer.from("a font that was swapped on the server");
    standins.control.putStorageObject("public/halvoren/fonts/swapped/Swapped.ttf", "font/ttf", bytes);
    const wrong = createHash("sha256").update("the font that was published").digest("hex");
    const font: FontEntry = {
      ...nanumPen(),
      key: "swapped",
      cssFamily: "Swapped",
      files: [
        {
          url: `${standins.urls.storage}/public/halvoren/fonts/swapped/Swapped.ttf`,
          postScriptName: "Swapped",
          format: "truetype",
          weight: 400,
          bytes: bytes.length,
          sha256: wrong,
        },
      ],
    };
    const cache = memoryCache();
    const page = openPage(cache);

    expect(await page.loader.loadFont(font)).toBe(false);
    expect(cache.files.size).toBe(0);
    expect(page.faces).toEqual([]);
    expect(page.changes).toBe(0);
    expect(page.loader.isFontReady(font)).toBe(false);
  });

  it("answers no for a file the server does not have, and for a font without files", async () => {
    const page = openPage(memoryCache());
    const font = nanumPen();
    const missing: FontEntry = {
      ...font,
      key: "missing",
      files: font.files.map((file) => ({ ...file, url: `${standins.urls.storage}/public/halvoren/fonts/none.ttf` })),
    };
    expect(await page.loader.loadFont(missing)).toBe(false);
    expect(await page.loader.loadFont({ ...font, key: "empty", files: [] })).toBe(false);
    expect(page.faces).toEqual([]);
  });
});
