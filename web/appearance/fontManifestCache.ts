// The font manifest in use: the one last fetched from the storage server
// (kept in local storage with its fetch time), else the built-in one. It is
// fetched again at most every six hours; a failed fetch keeps what is there.
import { serverConfig } from "../server/serverConfig";
import { storageFetch } from "./storageFetch";
import { BUILTIN_FONT_MANIFEST, readFontManifest, type FontManifest } from "./fontManifest";

export const FONT_MANIFEST_URL = `${serverConfig.storageUrl}/public/halvoren/fonts/manifest.json`;
export const FONT_MANIFEST_TTL_MS = 21_600_000;
export const FONT_MANIFEST_KEY = "halvoren_font_manifest";

interface CachedManifest {
  fetchedAt: number;
  data: FontManifest;
}

function readCached(): CachedManifest | null {
  try {
    const text = localStorage.getItem(FONT_MANIFEST_KEY);
    if (text === null) return null;
    const value: unknown = JSON.parse(text);
    if (typeof value !== "object" || value === null) return null;
    const { fetchedAt, data } = value as { fetchedAt?: unknown; data?: unknown };
    const manifest = readFontManifest(data);
    return typeof fetchedAt === "number" && manifest !== null ? { fetchedAt, data: manifest } : null;
  } catch {
    return null;
  }
}

/** The cached manifest, else the built-in one. */
export function getFontManifest(): FontManifest {
  return readCached()?.data ?? BUILTIN_FONT_MANIFEST;
}

export const currentFontManifest = getFontManifest;

let running: Promise<FontManifest> | null = null;

async function fetchManifest(fetcher: typeof storageFetch): Promise<FontManifest> {
  const response = await fetcher(FONT_MANIFEST_URL, { cache: "no-cache" });
  if (!response.ok) throw new Error(`manifest HTTP ${response.status}`);
  const data = readFontManifest(await response.json());
  if (data === null) throw new Error("manifest empty");
  try {
    localStorage.setItem(FONT_MANIFEST_KEY, JSON.stringify({ fetchedAt: Date.now(), data }));
  } catch (error) {
    console.warn("[Font] the font manifest could not be stored:", error);
  }
  return data;
}

/**
 * The manifest after a refresh: the cached one while it is younger than six
 * hours (unless `force`), else a fresh fetch, shared by every caller while
 * it runs. On failure the cached or built-in manifest stays.
 */
export function refreshFontManifest(force = false, fetcher: typeof storageFetch = storageFetch): Promise<FontManifest> {
  const cached = readCached();
  if (cached !== null && !force && Date.now() - cached.fetchedAt < FONT_MANIFEST_TTL_MS) {
    return Promise.resolve(cached.data);
  }
  running ??= fetchManifest(fetcher)
    .catch((error: unknown) => {
      console.warn("[Font] font manifest refresh failed; the existing font list is kept:", error);
      return getFontManifest();
    })
    .finally(() => {
      running = null;
    });
  return running;
}
