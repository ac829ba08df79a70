// The list of UI fonts: the one shipped with the program and the
// handwriting fonts kept on the storage server. A manifest from the server
// is outside input whose values end up in style sheets and font faces, so
// every entry is read field by field here and dropped when any field is off.
import { serverConfig } from "../server/serverConfig";

export interface FontFile {
  url: string;
  postScriptName: string;
  format: string;
  weight: number;
  /** [lowest, highest] weight the face serves. */
  weightRange?: readonly [number, number];
  /** The file's size; 0 means unknown. */
  bytes: number;
  /** SHA-256 of the file, 64 lower-case hexadecimal characters. */
  sha256: string;
}

export interface FontMetrics {
  sizeMultiplier: number;
  desktop: { fontSizeAdjust: string; lineHeight: string };
}

export interface FontEntry {
  key: string;
  aliases?: readonly string[];
  bundled: boolean;
  name: { ko?: string; en?: string };
  cssFamily: string;
  metrics: FontMetrics;
  files: readonly FontFile[];
}

export interface FontManifest {
  version: number | string;
  fonts: readonly FontEntry[];
}

export const DEFAULT_FONT_METRICS = { fontSizeAdjust: "none", lineHeight: "1.4" } as const;

const FONT_PATH = "/public/halvoren/fonts";

function storageFile(path: string): string {
  return `${serverConfig.storageUrl}${FONT_PATH}/${path}`;
}

// Sizes and digests are those of the files the storage server publishes.
export const BUILTIN_FONT_MANIFEST: FontManifest = {
  version: 1,
  fonts: [
    {
      key: "default",
      bundled: true,
      name: { ko: "기본", en: "Default" },
      cssFamily: "Pretendard",
      metrics: { sizeMultiplier: 1, desktop: { ...DEFAULT_FONT_METRICS } },
      files: [],
    },
    {
      key: "nanumPen",
      aliases: ["nanum_pen"],
      bundled: false,
      name: { ko: "나눔손글씨 펜", en: "Nanum Pen Script" },
      cssFamily: "NanumPenScript",
      metrics: { sizeMultiplier: 1.28, desktop: { fontSizeAdjust: "0.665", lineHeight: "1.94" } },
      files: [
        {
          url: storageFile("nanumPen/NanumPenScript-Regular.ttf"),
          postScriptName: "NanumPen-Regular",
          format: "truetype",
          weight: 400,
          weightRange: [400, 700],
          bytes: 3_548_656,
          sha256: "0e1e2cc07fd5c5d181936ecaf97363263a8d4ae6b6151039ea83cb9002b63152",
        },
      ],
    },
    {
      key: "gaegu",
      bundled: false,
      name: { ko: "개구", en: "Gaegu" },
      cssFamily: "Gaegu",
      metrics: { sizeMultiplier: 1.22, desktop: { fontSizeAdjust: "0.470", lineHeight: "1.60" } },
      files: [
        {
          url: storageFile("gaegu/Gaegu-Regular.ttf"),
          postScriptName: "Gaegu-Regular",
          format: "truetype",
          weight: 400,
          weightRange: [400, 500],
          bytes: 3_745_376,
          sha256: "5fe0e02f74c58aa25ba49908fb6775bcb7d00d19ddd68b480b51a926f5ca12ec",
        },
        {
          url: storageFile("gaegu/Gaegu-Bold.ttf"),
          postScriptName: "Gaegu-Bold",
          format: "truetype",
          weight: 700,
          weightRange: [600, 700],
          bytes: 10_028_540,
          sha256: "a4cb68691683ed926714d5003cf14828ea98d8453f4c843d81b89b0c008c5a5b",
        },
      ],
    },
  ],
};

// A family name that needs no escaping anywhere: inside double quotes in a
// style sheet and as a font face's family.
const PLAIN_FAMILY = /^[\p{L}\p{N}](?:[\p{L}\p{N} _-]{0,62}[\p{L}\p{N}])?$/u;
const NUMBER_TEXT = /^(?:\d+(?:\.\d*)?|\.\d+)$/;
const SHA256_HEX = /^[0-9a-f]{64}$/;

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function isWeight(value: unknown): value is number {
  return typeof value === "number" && Number.isFinite(value) && value >= 1 && value <= 1000;
}

function httpUrl(value: unknown): string | null {
  if (typeof value !== "string") return null;
  try {
    const url = new URL(value);
    return url.protocol === "http:" || url.protocol === "https:" ? url.href : null;
  } catch {
    return null;
  }
}

/** A number as text ("0.665", or 0.665); null when it is not a plain non-negative number. */
function numberText(value: unknown): string | null {
  if (typeof value === "number") return Number.isFinite(value) && value >= 0 ? String(value) : null;
  return typeof value === "string" && NUMBER_TEXT.test(value) ? value : null;
}

function readFontSizeAdjust(value: unknown): string | null {
  return value === "none" ? "none" : numberText(value);
}

function readLineHeight(value: unknown): string | null {
  const text = numberText(value);
  return text !== null && Number(text) > 0 ? text : null;
}

function readWeightRange(value: unknown): [number, number] | null | undefined {
  if (value === undefined) return undefined;
  if (!Array.isArray(value) || value.length !== 2) return null;
  const pair: readonly unknown[] = value;
  const [low, high] = pair;
  return isWeight(low) && isWeight(high) && low <= high ? [low, high] : null;
}

function readFile(value: unknown): FontFile | null {
  if (!isRecord(value)) return null;
  const url = httpUrl(value.url);
  const range = readWeightRange(value.weightRange);
  const bytes = value.bytes ?? 0;
  if (url === null || range === null || !isWeight(value.weight)) return null;
  if (typeof value.sha256 !== "string" || !SHA256_HEX.test(value.sha256)) return null;
  if (typeof bytes !== "number" || !Number.isSafeInteger(bytes) || bytes < 0) return null;
  const file: FontFile = {
    url,
    postScriptName: typeof value.postScriptName === "string" ? value.postScriptName : "",
    format: typeof value.format === "string" ? value.format : "truetype",
    weight: value.weight,
    bytes,
    sha256: value.sha256,
  };
  if (range !== undefined) file.weightRange = range;
  return file;
}

function readName(value: unknown): FontEntry["name"] | null {
  if (value === undefined) return {};
  if (!isRecord(value)) return null;
  const name: FontEntry["name"] = {};
  for (const lang of ["ko", "en"] as const) {
    const text = value[lang];
    if (typeof text === "string") name[lang] = text;
    else if (text !== undefined) return null;
  }
  return name;
}

function readAliases(value: unknown): string[] | null | undefined {
  if (value === undefined) return undefined;
  if (!Array.isArray(value)) return null;
  const list: readonly unknown[] = value;
  return list.every((alias) => typeof alias === "string") ? (list as string[]) : null;
}

function readMetrics(value: unknown): FontMetrics | null {
  if (!isRecord(value) || !isRecord(value.desktop)) return null;
  const multiplier = value.sizeMultiplier ?? 1;
  const fontSizeAdjust = readFontSizeAdjust(value.desktop.fontSizeAdjust);
  const lineHeight = readLineHeight(value.desktop.lineHeight);
  if (typeof multiplier !== "number" || !Number.isFinite(multiplier) || multiplier <= 0) return null;
  if (fontSizeAdjust === null || lineHeight === null) return null;
  return { sizeMultiplier: multiplier, desktop: { fontSizeAdjust, lineHeight } };
}

/** One manifest entry, or null when any of its values could not be used as it stands. */
export function readFontEntry(value: unknown): FontEntry | null {
  if (!isRecord(value) || typeof value.key !== "string" || value.key === "") return null;
  if (typeof value.cssFamily !== "string" || !PLAIN_FAMILY.test(value.cssFamily)) return null;
  const aliases = readAliases(value.aliases);
  const name = readName(value.name);
  const metrics = readMetrics(value.metrics);
  const rawFiles: unknown = value.files ?? [];
  if (aliases === null || name === null || metrics === null || !Array.isArray(rawFiles)) return null;
  if (value.bundled !== undefined && typeof value.bundled !== "boolean") return null;
  const files: FontFile[] = [];
  for (const raw of rawFiles as readonly unknown[]) {
    const file = readFile(raw);
    if (file === null) return null;
    files.push(file);
  }
  const entry: FontEntry = {
    key: value.key,
    bundled: value.bundled === true,
    name,
    cssFamily: value.cssFamily,
    metrics,
    files,
  };
  if (aliases !== undefined) entry.aliases = aliases;
  return entry;
}

/**
 * A manifest with the entries that can be used; bad entries are dropped
 * (and logged). Null when nothing usable is left.
 */
export function readFontManifest(value: unknown): FontManifest | null {
  if (!isRecord(value) || !Array.isArray(value.fonts)) return null;
  const fonts: FontEntry[] = [];
  for (const raw of value.fonts as readonly unknown[]) {
    const entry = readFontEntry(raw);
    if (entry !== null) fonts.push(entry);
    else console.warn("[Font] manifest entry dropped:", isRecord(raw) ? raw.key : raw);
  }
  if (fonts.length === 0) return null;
  const version = typeof value.version === "number" || typeof value.version === "string" ? value.version : 0;
  return { version, fonts };
}

/** The entry named by `key` or one of its aliases; else "default"; else the built-in first entry. */
export function findFont(manifest: FontManifest, key: string): FontEntry {
  const found = manifest.fonts.find((font) => font.key === key || (font.aliases ?? []).includes(key));
  const fallback = manifest.fonts.find((font) => font.key === "default");
  return found ?? fallback ?? BUILTIN_FONT_MANIFEST.fonts[0];
}

export function fontDisplayName(font: FontEntry, lang: string): string {
  const names: Readonly<Record<string, string | undefined>> = font.name;
  return names[lang] ?? font.name.en ?? font.name.ko ?? font.key;
}
