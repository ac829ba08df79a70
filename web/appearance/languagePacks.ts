// Languages added from the storage server without a new program version:
// a manifest lists them, each pack is a nested text object like a built-in
// catalogue. Built-in texts always win: a pack for a built-in language is
// never downloaded, and one left in the store is deleted. Every failure is
// silent; the program keeps what it had.
import { appFetch } from "../server/appFetch";
import { serverConfig } from "../server/serverConfig";
import { i18n } from "./i18n";
import { isBundledLanguage } from "./languageList";
import {
  isPackTexts,
  languagePacks,
  manifestEntries,
  saveLanguagePacks,
  type LanguagePack,
  type LanguagePackStore,
  type PackTexts,
} from "./languagePackStore";

export const LANGUAGE_PACK_PATH = "/public/halvoren/i18n/desktop";

export function languagePackBaseUrl(storageUrl: string = serverConfig.storageUrl): string {
  return `${storageUrl.replace(/\/+$/, "")}${LANGUAGE_PACK_PATH}`;
}

function mergeTexts(code: string, strings: PackTexts): void {
  i18n.addResourceBundle(code, "translation", strings, true, true);
}

/**
 * Registers the stored packs with the translator, in the store's order;
 * a pack of a built-in language is deleted instead (and the store saved).
 */
export function applyStoredLanguagePacks(): void {
  const data: Record<string, LanguagePack> = {};
  let deleted = false;
  for (const [code, pack] of Object.entries(languagePacks.data)) {
    if (isBundledLanguage(code)) {
      deleted = true;
      continue;
    }
    data[code] = pack;
    mergeTexts(code, pack.strings);
  }
  if (deleted) saveLanguagePacks({ languages: languagePacks.languages, data });
}

export interface RefreshOptions {
  /** Where the manifest and packs live (the storage server's language folder). */
  baseUrl?: string;
  /** How requests leave the page: the shell's HTTP client inside the shell, else fetch. */
  fetch?: (url: string) => Promise<Response>;
  now?: () => number;
}

/** The parsed JSON of a 2xx answer, else undefined; a failed request throws. */
async function fetchJson(fetcher: (url: string) => Promise<Response>, url: string): Promise<unknown> {
  const response = await fetcher(url);
  if (!response.ok) return undefined;
  try {
    return (await response.json()) as unknown;
  } catch {
    return undefined;
  }
}

/**
 * Fetches the manifest and every pack whose version changed, then saves
 * the store and gives the new texts to the translator. A failed request
 * or an unreadable manifest ends it without saving anything; a missing or
 * broken pack is only skipped.
 */
export async function refreshLanguagePacks(options: RefreshOptions = {}): Promise<void> {
  const baseUrl = options.baseUrl ?? languagePackBaseUrl();
  const fetcher = options.fetch ?? ((url: string) => appFetch(url));
  const now = options.now ?? Date.now;
  let store: LanguagePackStore;
  try {
    const manifest = await fetchJson(fetcher, `${baseUrl}/manifest.json?t=${now()}`);
    if (typeof manifest !== "object" || manifest === null || !("languages" in manifest)) return;
    if (!Array.isArray(manifest.languages)) return;
    const languages = manifestEntries(manifest.languages as unknown[]);
    const data = { ...languagePacks.data };
    for (const entry of languages) {
      if (isBundledLanguage(entry.code) || data[entry.code]?.version === entry.version) continue;
      const url = `${baseUrl}/${encodeURIComponent(entry.code)}.json?v=${encodeURIComponent(entry.version)}`;
      const strings = await fetchJson(fetcher, url);
      if (!isPackTexts(strings)) {
        console.warn(`[i18n] language pack ${entry.code} ${entry.version} skipped: not a text catalogue`);
        continue;
      }
      data[entry.code] = { version: entry.version, strings };
    }
    store = { languages, data };
  } catch (error) {
    console.warn("[i18n] language packs not refreshed:", error);
    return;
  }
  const before = languagePacks.data;
  saveLanguagePacks(store);
  for (const [code, pack] of Object.entries(store.data)) if (before[code] !== pack) mergeTexts(code, pack.strings);
}
