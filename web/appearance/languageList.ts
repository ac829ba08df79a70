// The languages the program speaks by itself, and the checks a language
// from outside (a stored choice, a pack manifest) must pass before the
// translator or a date formatter sees it.
import { isBundledLanguage, type BundledLanguage } from "./i18n";

export interface LanguageInfo {
  code: string;
  /** The English name. */
  name: string;
  /** The name in the language itself. */
  nativeName: string;
  /** The locale its dates and times are formatted in. */
  dateLocale: string;
}

/** The built-in languages, in the order of the language menu. */
export const LANGUAGES: readonly (LanguageInfo & { code: BundledLanguage })[] = [
  { code: "ko", name: "Korean", nativeName: "한국어", dateLocale: "ko-KR" },
  { code: "en", name: "English", nativeName: "English", dateLocale: "en-US" },
  { code: "vi", name: "Vietnamese", nativeName: "Tiếng Việt", dateLocale: "vi-VN" },
  { code: "th", name: "Thai", nativeName: "ไทย", dateLocale: "th-TH" },
  { code: "id", name: "Indonesian", nativeName: "Bahasa Indonesia", dateLocale: "id-ID" },
  { code: "ms", name: "Malay", nativeName: "Bahasa Melayu", dateLocale: "ms-MY" },
  { code: "es", name: "Spanish", nativeName: "Español", dateLocale: "es-419" },
  { code: "pt-BR", name: "Portuguese (Brazil)", nativeName: "Português (Brasil)", dateLocale: "pt-BR" },
  { code: "zh-Hans", name: "Chinese (Simplified)", nativeName: "简体中文", dateLocale: "zh-CN" },
  { code: "zh-Hant", name: "Chinese (Traditional)", nativeName: "繁體中文", dateLocale: "zh-TW" },
  { code: "ja", name: "Japanese", nativeName: "日本語", dateLocale: "ja-JP" },
  { code: "fr", name: "French", nativeName: "Français", dateLocale: "fr-FR" },
  { code: "de", name: "German", nativeName: "Deutsch", dateLocale: "de-DE" },
  { code: "tr", name: "Turkish", nativeName: "Türkçe", dateLocale: "tr-TR" },
  { code: "ru", name: "Russian", nativeName: "Русский", dateLocale: "ru-RU" },
];

/** The locale dates fall back to when a language has none the engine accepts. */
export const DEFAULT_DATE_LOCALE = "en-US";

export { isBundledLanguage };

/**
 * A code the translator may be given: letters and digits in pieces joined
 * by single hyphens ("pt-BR", "it", "sr-Latn"). Anything else (paths,
 * blanks, empty pieces) comes only from a broken or hostile source.
 */
export function isLanguageCode(value: unknown): value is string {
  return typeof value === "string" && value.length <= 64 && /^[A-Za-z0-9]+(?:-[A-Za-z0-9]+)*$/.test(value);
}

/**
 * `value` when the engine's date formatting accepts it as a locale, else
 * undefined: a locale it rejects would make every date formatter throw.
 */
export function acceptedDateLocale(value: unknown): string | undefined {
  if (typeof value !== "string" || value === "") return undefined;
  try {
    new Intl.DateTimeFormat(value);
    return value;
  } catch {
    return undefined;
  }
}

/** The web engine's preferred language, or "en" outside a browser. */
function preferredLanguage(): string {
  return typeof navigator === "undefined" || navigator.language === "" ? "en" : navigator.language;
}

/**
 * The built-in language for a language tag ("zh_TW" -> "zh-Hant"). Only
 * built-in languages are detected; a downloaded one is reached only by
 * choosing it.
 */
export function detectLanguage(tag: string = preferredLanguage()): BundledLanguage {
  const [primary = "", ...subtags] = tag.replace("_", "-").toLowerCase().split("-");
  if (primary === "in") return "id";
  if (primary === "zh") return subtags.some((s) => ["hant", "tw", "hk", "mo"].includes(s)) ? "zh-Hant" : "zh-Hans";
  if (primary === "pt") return "pt-BR";
  return isBundledLanguage(primary) ? primary : "en";
}
