// The theme manifest: chat backgrounds and bubble colours. A built-in one
// ships with the program; a newer one is fetched from the storage server at
// most every 6 hours and cached. Everything in a fetched manifest ends up in
// CSS (colours, url()), so an entry whose colours are not hexadecimal or
// whose images are not http(s) URLs is dropped before anyone sees it.
import { serverConfig } from "../server/serverConfig";
import { StorageClient } from "../server/storage";
import { storageFetch } from "./storageFetch";

export type LocalName = Readonly<Record<string, string>>;

export interface BackgroundEntry {
  key: string;
  aliases: string[];
  name: LocalName;
  url: string;
  thumbUrl: string;
}

export interface BubbleVariant {
  bg: string;
  text: string;
}

export interface BubbleColor {
  key: string;
  aliases?: string[];
  name: LocalName;
  light: BubbleVariant;
  dark: BubbleVariant;
}

export interface ThemeManifest {
  version: number;
  autoPool: string[];
  backgrounds: BackgroundEntry[];
  bubbles: { mine: BubbleColor[]; others: BubbleColor[] };
  packs: unknown[];
}

export interface ThemeEntry {
  key: string;
  aliases?: readonly string[];
  name: LocalName;
}

export const THEME_MANIFEST_KEY = "halvoren_theme_manifest";
export const THEME_MANIFEST_TTL_MS = 21_600_000;

/** The storage server the page talks to: the storage client's, else the build's. */
function storageBase(): string {
  try {
    return StorageClient.client().ensureInitialized();
  } catch {
    return serverConfig.storageUrl;
  }
}

export function themeManifestUrl(): string {
  return `${storageBase()}/public/halvoren/themes/manifest.json`;
}

// key, file, name ko, name en, alias
const BUILTIN_BACKGROUNDS: readonly (readonly [string, string, string, string, string])[] = [
  ["stripe_yellow", "stripe_cream_yellow", "스트라이프", "Stripes", "stripeYellow"],
  ["wave_aqua", "wave_aqua", "웨이브", "Waves", "waveAqua"],
  ["check_green", "check_mint_green", "체크", "Checkered", "checkGreen"],
  ["triangle_coral", "triangle_coral", "삼각형", "Triangles", "triangleCoral"],
  ["dots_gradient", "dots_gradient_purple", "도트", "Dots", "dotsGradient"],
  ["honeycomb_pink", "honeycomb_pink", "허니콤", "Honeycomb", "honeycombPink"],
  ["circles_beige", "circles_beige", "동심원", "Circles", "circlesBeige"],
  ["zigzag_skyblue", "zigzag_skyblue", "지그재그", "Zigzag", "zigzagSkyblue"],
  ["cute_social", "cute_social", "소셜", "Social", "cuteSocial"],
  ["cute_space_light", "cute_space_light", "우주(밝은)", "Space (light)", "cuteSpaceLight"],
  ["cute_cloud", "cute_cloud", "구름", "Clouds", "cuteCloud"],
  ["cute_hello", "cute_hello", "인사", "Hello", "cuteHello"],
  ["cute_emoji", "cute_emoji", "이모지", "Emoji", "cuteEmoji"],
  ["cute_space_dark", "cute_space_dark", "우주(어두운)", "Space (dark)", "cuteSpaceDark"],
  ["cute_minimal", "cute_minimal", "미니멀", "Minimal", "cuteMinimal"],
  ["cute_botanical", "cute_botanical", "보타닉", "Botanical", "cuteBotanical"],
];

/** The image files of the built-in backgrounds, as the storage server publishes them. */
export const BUILTIN_BACKGROUND_FILES: readonly string[] = BUILTIN_BACKGROUNDS.map(([, file]) => file);

// key, name ko, name en, light bg, light text, dark bg, dark text
const BUILTIN_MINE: readonly (readonly [string, string, string, string, string, string, string])[] = [
  ["blue", "블루", "Blue", "#007AFF", "#FFFFFF", "#0A84FF", "#FFFFFF"],
  ["indigo", "인디고", "Indigo", "#5856D6", "#FFFFFF", "#6E6CD8", "#FFFFFF"],
  ["rose", "로즈", "Rose", "#E81F63", "#FFFFFF", "#C2185B", "#FFFFFF"],
  ["coral", "코랄", "Coral", "#E05A47", "#FFFFFF", "#C94C3F", "#FFFFFF"],
  ["amber", "앰버", "Amber", "#F59E0B", "#111B21", "#D97706", "#FFFFFF"],
  ["mint", "민트", "Mint", "#0D9488", "#FFFFFF", "#14B8A6", "#111B21"],
  ["forest", "포레스트", "Forest", "#2E7D38", "#FFFFFF", "#3D994D", "#FFFFFF"],
  ["slate", "슬레이트", "Slate", "#475569", "#FFFFFF", "#64748B", "#FFFFFF"],
  ["brown", "브라운", "Brown", "#8D5B3D", "#FFFFFF", "#A67557", "#FFFFFF"],
  ["black", "블랙", "Black", "#262626", "#FFFFFF", "#404040", "#FFFFFF"],
];

// key, alias, name ko, name en, light bg, dark bg
const BUILTIN_OTHERS: readonly (readonly [string, string | null, string, string, string, string])[] = [
  ["gray", null, "기본", "Default", "#F2F2F7", "#38383D"],
  ["soft_pink", "softPink", "핑크", "Pink", "#FFE3E8", "#734752"],
  ["soft_blue", "softBlue", "블루", "Blue", "#DEEBFF", "#334059"],
  ["soft_green", "softGreen", "그린", "Green", "#E0F5E0", "#4D6B54"],
  ["soft_purple", "softPurple", "퍼플", "Purple", "#EAE0FF", "#473D61"],
  ["ivory", null, "아이보리", "Ivory", "#FAF5E6", "#6B664D"],
  ["soft_orange", "softOrange", "오렌지", "Orange", "#FFEDD9", "#594533"],
  ["soft_mint", "softMint", "민트", "Mint", "#DEF7F2", "#4D6B66"],
  ["soft_yellow", "softYellow", "노랑", "Yellow", "#FFF3C4", "#5E5733"],
  ["latte", null, "라떼", "Latte", "#F0E2D2", "#57493C"],
];

const OTHERS_LIGHT_TEXT = "#111B21";
const OTHERS_DARK_TEXT = "#E9EDEF";

function builtinManifest(base: string): ThemeManifest {
  const backgrounds = BUILTIN_BACKGROUNDS.map(([key, file, ko, en, alias]): BackgroundEntry => ({
    key,
    aliases: [alias],
    name: { ko, en },
    url: `${base}/public/images/backgrounds/${file}.png`,
    thumbUrl: `${base}/public/w_300,h_300,c_cover,f_webp/images/backgrounds/${file}.png`,
  }));
  return {
    version: 1,
    autoPool: backgrounds.map((entry) => entry.key),
    backgrounds,
    bubbles: {
      mine: BUILTIN_MINE.map(([key, ko, en, lightBg, lightText, darkBg, darkText]) => ({
        key,
        name: { ko, en },
        light: { bg: lightBg, text: lightText },
        dark: { bg: darkBg, text: darkText },
      })),
      others: BUILTIN_OTHERS.map(([key, alias, ko, en, lightBg, darkBg]) => ({
        key,
        ...(alias === null ? {} : { aliases: [alias] }),
        name: { ko, en },
        light: { bg: lightBg, text: OTHERS_LIGHT_TEXT },
        dark: { bg: darkBg, text: OTHERS_DARK_TEXT },
      })),
    },
    packs: [],
  };
}

let builtin: { base: string; manifest: ThemeManifest } | null = null;

/** The built-in manifest, its images on the storage server in use. */
export function BUILTIN_THEME_MANIFEST(): ThemeManifest {
  const base = storageBase();
  if (builtin?.base !== base) builtin = { base, manifest: builtinManifest(base) };
  return builtin.manifest;
}

// ---------------------------------------------------------------------------
// Reading a manifest from outside

const HEX_COLOUR = /^#(?:[0-9a-f]{3,4}|[0-9a-f]{6}|[0-9a-f]{8})$/i;

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function isHttpUrl(value: unknown): value is string {
  if (typeof value !== "string") return false;
  try {
    const url = new URL(value);
    return url.protocol === "http:" || url.protocol === "https:";
  } catch {
    return false;
  }
}

function texts(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((item): item is string => typeof item === "string") : [];
}

function localName(value: unknown): LocalName {
  if (!isObject(value)) return {};
  return Object.fromEntries(
    Object.entries(value).filter((pair): pair is [string, string] => typeof pair[1] === "string"),
  );
}

function readKey(value: unknown): string | null {
  return typeof value === "string" && value !== "" ? value : null;
}

function readBackground(raw: unknown): BackgroundEntry | null {
  if (!isObject(raw)) return null;
  const key = readKey(raw.key);
  if (key === null || !isHttpUrl(raw.url) || !isHttpUrl(raw.thumbUrl)) return null;
  return { key, aliases: texts(raw.aliases), name: localName(raw.name), url: raw.url, thumbUrl: raw.thumbUrl };
}

function readVariant(raw: unknown): BubbleVariant | null {
  if (!isObject(raw) || typeof raw.bg !== "string" || typeof raw.text !== "string") return null;
  if (!HEX_COLOUR.test(raw.bg) || !HEX_COLOUR.test(raw.text)) return null;
  return { bg: raw.bg, text: raw.text };
}

function readBubble(raw: unknown): BubbleColor | null {
  if (!isObject(raw)) return null;
  const key = readKey(raw.key);
  const light = readVariant(raw.light);
  const dark = readVariant(raw.dark);
  if (key === null || light === null || dark === null) return null;
  const bubble: BubbleColor = { key, name: localName(raw.name), light, dark };
  if (Array.isArray(raw.aliases)) bubble.aliases = texts(raw.aliases);
  return bubble;
}

function entries<T>(value: unknown, read: (raw: unknown) => T | null): T[] {
  if (!Array.isArray(value)) return [];
  const list: readonly unknown[] = value;
  return list.map(read).filter((entry): entry is T => entry !== null);
}

/**
 * The manifest with every unusable entry dropped; null when no background
 * or no own-bubble colour is left.
 */
export function readThemeManifest(raw: unknown): ThemeManifest | null {
  if (!isObject(raw)) return null;
  const bubbles = isObject(raw.bubbles) ? raw.bubbles : {};
  const manifest: ThemeManifest = {
    version: typeof raw.version === "number" ? raw.version : 0,
    autoPool: texts(raw.autoPool),
    backgrounds: entries(raw.backgrounds, readBackground),
    bubbles: { mine: entries(bubbles.mine, readBubble), others: entries(bubbles.others, readBubble) },
    packs: Array.isArray(raw.packs) ? [...(raw.packs as readonly unknown[])] : [],
  };
  return manifest.backgrounds.length === 0 || manifest.bubbles.mine.length === 0 ? null : manifest;
}

// ---------------------------------------------------------------------------
// The cache and the refresh

interface CachedManifest {
  fetchedAt: number;
  data: ThemeManifest;
}

function parseCache(text: string): CachedManifest | null {
  try {
    const parsed: unknown = JSON.parse(text);
    if (!isObject(parsed)) return null;
    const data = readThemeManifest(parsed.data);
    if (data === null) return null;
    return { fetchedAt: typeof parsed.fetchedAt === "number" ? parsed.fetchedAt : 0, data };
  } catch {
    return null;
  }
}

// Lookups run while rendering: the stored text is parsed again only when it changed.
let lastRead: { text: string; cache: CachedManifest | null } | null = null;

function readCache(): CachedManifest | null {
  let text: string | null;
  try {
    text = localStorage.getItem(THEME_MANIFEST_KEY);
  } catch {
    return null;
  }
  if (text === null) return null;
  if (lastRead?.text !== text) lastRead = { text, cache: parseCache(text) };
  return lastRead.cache;
}

function writeCache(data: ThemeManifest, fetchedAt: number): void {
  try {
    localStorage.setItem(THEME_MANIFEST_KEY, JSON.stringify({ fetchedAt, data }));
  } catch (error) {
    console.warn("[Theme] could not cache the theme manifest:", error);
  }
}

/** The cached manifest, else the built-in one. */
export function currentThemeManifest(): ThemeManifest {
  return readCache()?.data ?? BUILTIN_THEME_MANIFEST();
}

let running: Promise<ThemeManifest> | null = null;

/** Test seam: the clock of the cache. */
export const themeClock = { now: () => Date.now() };

async function fetchManifest(): Promise<ThemeManifest> {
  try {
    const response = await storageFetch(themeManifestUrl(), { cache: "no-cache" });
    if (!response.ok) throw new Error(`manifest HTTP ${response.status}`);
    const data = readThemeManifest(await response.json());
    if (data === null) throw new Error("manifest empty");
    writeCache(data, themeClock.now());
    return data;
  } catch (error) {
    console.warn("[Theme] theme manifest refresh failed, keeping the existing list:", error);
    return currentThemeManifest();
  }
}

/** The manifest, fetched again when the cached one is older than 6 hours (or when forced). */
export function refreshThemeManifest(force = false): Promise<ThemeManifest> {
  const cached = readCache();
  if (cached !== null && !force && themeClock.now() - cached.fetchedAt < THEME_MANIFEST_TTL_MS) {
    return Promise.resolve(cached.data);
  }
  running ??= fetchManifest().finally(() => {
    running = null;
  });
  return running;
}

// ---------------------------------------------------------------------------
// Looking entries up

/**
 * A number, or a text of digits only, is a position in the list; any other
 * text is a key or one of an entry's aliases.
 */
export function findThemeEntry<T extends ThemeEntry>(
  list: readonly T[],
  keyOrIndex: string | number | null | undefined,
): T | undefined {
  if (keyOrIndex === null || keyOrIndex === undefined || keyOrIndex === "") return undefined;
  if (typeof keyOrIndex === "number") {
    return Number.isInteger(keyOrIndex) && keyOrIndex >= 0 ? list[keyOrIndex] : undefined;
  }
  if (/^[0-9]+$/.test(keyOrIndex)) return list[Number(keyOrIndex)];
  return list.find((entry) => entry.key === keyOrIndex || (entry.aliases ?? []).includes(keyOrIndex));
}

export function findBackground(keyOrIndex: string | number | null | undefined): BackgroundEntry | undefined {
  return findThemeEntry(currentThemeManifest().backgrounds, keyOrIndex);
}

export function findMyBubble(keyOrIndex: string | number | null | undefined): BubbleColor | undefined {
  return findThemeEntry(currentThemeManifest().bubbles.mine, keyOrIndex);
}

export function findOtherBubble(keyOrIndex: string | number | null | undefined): BubbleColor | undefined {
  return findThemeEntry(currentThemeManifest().bubbles.others, keyOrIndex);
}

/** name[lang], else name.en, else name.ko, else the key. */
export function themeEntryName(entry: ThemeEntry, lang: string): string {
  return entry.name[lang] ?? entry.name.en ?? entry.name.ko ?? entry.key;
}
