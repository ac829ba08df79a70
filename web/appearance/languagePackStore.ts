// The downloaded languages as the page keeps them in local storage: the
// last pack manifest's entries and, per language, the pack's version and
// texts. Whatever is read back is checked again, so a store written by an
// older build or edited by hand cannot hand the translator or a date
// formatter something unusable.
import { acceptedDateLocale, isLanguageCode } from "./languageList";

export const LANGUAGE_PACK_STORE_KEY = "halvoren_i18n_remote";

/** A nested object of texts, shaped like a built-in catalogue. */
export interface PackTexts {
  [key: string]: string | PackTexts;
}

export type PackVersion = string | number;

export interface LanguagePackEntry {
  code: string;
  version: PackVersion;
  name: string;
  nativeName: string;
  /** Absent when the manifest gave none the engine accepts (dates then use en-US). */
  dateLocale?: string;
}

export interface LanguagePack {
  version: PackVersion;
  strings: PackTexts;
}

export interface LanguagePackStore {
  languages: LanguagePackEntry[];
  data: Record<string, LanguagePack>;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function isVersion(value: unknown): value is PackVersion {
  return typeof value === "string" || (typeof value === "number" && Number.isFinite(value));
}

// Catalogues nest three levels; far deeper is no catalogue, and the check
// must not recurse without end on a crafted file.
const MAX_TEXT_DEPTH = 8;

/** Texts are strings in nested objects, and nothing else. */
export function isPackTexts(value: unknown, depth = 0): value is PackTexts {
  if (!isRecord(value) || depth > MAX_TEXT_DEPTH) return false;
  return Object.values(value).every((item) => typeof item === "string" || isPackTexts(item, depth + 1));
}

/** One manifest entry as the page uses it, or null when its code or version is unusable. */
export function manifestEntry(value: unknown): LanguagePackEntry | null {
  if (!isRecord(value) || !isLanguageCode(value.code) || !isVersion(value.version)) return null;
  const text = (field: unknown) => (typeof field === "string" && field !== "" ? field : undefined);
  const entry: LanguagePackEntry = {
    code: value.code,
    version: value.version,
    name: text(value.name) ?? value.code,
    nativeName: text(value.nativeName) ?? text(value.name) ?? value.code,
  };
  const dateLocale = acceptedDateLocale(value.dateLocale);
  if (dateLocale !== undefined) entry.dateLocale = dateLocale;
  return entry;
}

/** The usable entries of a manifest's `languages`, in order. */
export function manifestEntries(languages: readonly unknown[]): LanguagePackEntry[] {
  return languages.map(manifestEntry).filter((entry) => entry !== null);
}

function emptyStore(): LanguagePackStore {
  return { languages: [], data: {} };
}

/** The store from its stored text; anything unreadable counts as empty. */
export function parseLanguagePackStore(text: string | null): LanguagePackStore {
  if (text === null) return emptyStore();
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return emptyStore();
  }
  if (!isRecord(value) || !Array.isArray(value.languages) || !isRecord(value.data)) return emptyStore();
  const data: Record<string, LanguagePack> = {};
  for (const [code, pack] of Object.entries(value.data)) {
    if (isLanguageCode(code) && isRecord(pack) && isVersion(pack.version) && isPackTexts(pack.strings)) {
      data[code] = { version: pack.version, strings: pack.strings };
    }
  }
  return { languages: manifestEntries(value.languages as unknown[]), data };
}

function storage(): Storage | undefined {
  try {
    return typeof localStorage === "undefined" ? undefined : localStorage;
  } catch {
    return undefined;
  }
}

function readStore(): LanguagePackStore {
  try {
    return parseLanguagePackStore(storage()?.getItem(LANGUAGE_PACK_STORE_KEY) ?? null);
  } catch {
    return emptyStore();
  }
}

/** The in-memory copy, read once when the page starts. */
export let languagePacks: LanguagePackStore = readStore();

/** Replaces the in-memory store and writes it; a storage error is ignored. */
export function saveLanguagePacks(store: LanguagePackStore): void {
  languagePacks = store;
  try {
    storage()?.setItem(LANGUAGE_PACK_STORE_KEY, JSON.stringify(store));
  } catch {
    // Full or forbidden storage: the packs stay for this run only.
  }
}

/** Reads the stored copy again (tests and a page that changed storage itself). */
export function reloadLanguagePacks(): LanguagePackStore {
  languagePacks = readStore();
  return languagePacks;
}
