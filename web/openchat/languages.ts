// The room languages, in the order the selects list them, and the language
// a user browses in and creates rooms in unless they choose another.
import { currentLanguage } from "../appearance/language";

export const OPEN_CHAT_LANGUAGE_NAMES: Readonly<Record<string, string>> = {
  ko: "한국어",
  en: "English",
  ja: "日本語",
  "zh-Hans": "简体中文",
  "zh-Hant": "繁體中文",
  es: "Español",
  "pt-BR": "Português (Brasil)",
  fr: "Français",
  de: "Deutsch",
  ru: "Русский",
  id: "Bahasa Indonesia",
  ms: "Bahasa Melayu",
  th: "ไทย",
  vi: "Tiếng Việt",
  tr: "Türkçe",
};

export const OPEN_CHAT_LANGUAGE_OPTIONS: readonly { code: string; name: string }[] = Object.entries(
  OPEN_CHAT_LANGUAGE_NAMES,
).map(([code, name]) => ({ code, name }));

function isRoomLanguage(code: string): boolean {
  return Object.hasOwn(OPEN_CHAT_LANGUAGE_NAMES, code);
}

/** The native name; an unknown code as itself; "" for none. */
export function languageDisplayName(code: string | null | undefined): string {
  if (code === null || code === undefined || code === "") return "";
  return isRoomLanguage(code) ? (OPEN_CHAT_LANGUAGE_NAMES[code] ?? code) : code;
}

/** The room language for an interface language: itself, else its base ("ko-KR" gives "ko"), else "en". */
export function roomLanguageFor(uiLanguage: string): string {
  const language = uiLanguage === "" ? "en" : uiLanguage;
  if (isRoomLanguage(language)) return language;
  const base = language.split("-")[0] ?? "";
  return isRoomLanguage(base) ? base : "en";
}

/** The UI language when it is a room language, else its base when that is one, else "en". */
export function openChatDefaultLanguage(): string {
  return roomLanguageFor(currentLanguage());
}
