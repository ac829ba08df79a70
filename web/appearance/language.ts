// Which language the interface speaks: the user's stored choice (or the
// system's language), the locale every date and time is formatted in, and
// the two places outside the page that follow the language: the tray menu
// and the document's own `lang`.
import { webSiteUrl } from "../server/serverConfig";
import { invoke } from "../shell/core";
import { FALLBACK_LANGUAGE, i18n } from "./i18n";
import { DEFAULT_DATE_LOCALE, detectLanguage, isBundledLanguage, isLanguageCode, LANGUAGES } from "./languageList";
import { languagePacks } from "./languagePackStore";

export { DEFAULT_DATE_LOCALE, detectLanguage, isBundledLanguage, LANGUAGES, type LanguageInfo } from "./languageList";

export const LANGUAGE_SETTING_KEY = "halvoren_language";

/** "system" follows the system's language at every start; otherwise a language code. */
export type LanguageSetting = "system" | (string & {});

function storage(): Storage | undefined {
  try {
    return typeof localStorage === "undefined" ? undefined : localStorage;
  } catch {
    return undefined;
  }
}

/** The stored choice; a missing, unreadable or malformed one counts as "system". */
export function getLanguageSetting(): LanguageSetting {
  let stored: string | null | undefined;
  try {
    stored = storage()?.getItem(LANGUAGE_SETTING_KEY);
  } catch {
    stored = null;
  }
  return isLanguageCode(stored) ? stored : "system";
}

export function resolveLanguage(setting: LanguageSetting): string {
  return setting === "system" || !isLanguageCode(setting) ? detectLanguage() : setting;
}

/** Keeps the choice and switches the interface to it (the texts load first). */
export async function setLanguage(setting: LanguageSetting): Promise<void> {
  const kept = setting === "system" || isLanguageCode(setting) ? setting : "system";
  try {
    storage()?.setItem(LANGUAGE_SETTING_KEY, kept);
  } catch {
    // The switch still holds for this run.
  }
  await i18n.changeLanguage(resolveLanguage(kept));
}

/** The language the translator speaks now. */
export function currentLanguage(): string {
  // Undefined until the translator has started.
  const language: string | undefined = i18n.language;
  return language ?? FALLBACK_LANGUAGE;
}

export interface LanguageChoice {
  code: string;
  name: string;
  nativeName: string;
}

/** The built-in languages in menu order, then the downloadable ones of the last manifest. */
export function availableLanguages(): LanguageChoice[] {
  const choices: LanguageChoice[] = LANGUAGES.map(({ code, name, nativeName }) => ({ code, name, nativeName }));
  for (const { code, name, nativeName } of languagePacks.languages) {
    if (!isBundledLanguage(code) && !choices.some((choice) => choice.code === code)) {
      choices.push({ code, name, nativeName });
    }
  }
  return choices;
}

/**
 * The locale for dates and times in the current language: the built-in
 * one, else the pack manifest's (only ever one the engine accepts), else
 * en-US. Every date and time formatter passes it to the engine.
 */
export function dateLocale(): string {
  const code = currentLanguage();
  const builtIn = LANGUAGES.find((language) => language.code === code);
  if (builtIn !== undefined) return builtIn.dateLocale;
  return languagePacks.languages.find((entry) => entry.code === code)?.dateLocale ?? DEFAULT_DATE_LOCALE;
}

const WEB_SITE_URL = webSiteUrl();

/** A page of the public web site in Korean or English, the two languages it has. */
export function sitePageUrl(page: string): string {
  const siteLanguage = currentLanguage().startsWith("ko") ? "ko" : "en";
  return `${WEB_SITE_URL}/${siteLanguage}/${page}`;
}

/** Gives the tray menu its texts in the current language; outside the shell, or on any failure, nothing. */
export async function updateTrayLabels(): Promise<void> {
  try {
    await invoke("set_tray_labels", { show: i18n.t("tray.open"), quit: i18n.t("tray.quit") });
  } catch {
    // No tray, or not inside the desktop shell: the menu keeps its texts.
  }
}

type DocumentLanguageListener = (language: string) => void;
const documentLanguageListeners = new Set<DocumentLanguageListener>();

/**
 * Runs `listener` after every change of the document's language (the UI
 * font follows it: some languages use the system's own font stack).
 * Returns the function that removes it.
 */
export function onDocumentLanguage(listener: DocumentLanguageListener): () => void {
  documentLanguageListeners.add(listener);
  return () => documentLanguageListeners.delete(listener);
}

/** Sets the page's `lang` to the current language and lets the UI font follow. */
export function applyDocumentLanguage(): void {
  const language = currentLanguage();
  if (typeof document !== "undefined") document.documentElement.lang = language;
  for (const listener of documentLanguageListeners) {
    try {
      listener(language);
    } catch (error) {
      console.error("[i18n] a document language listener failed:", error);
    }
  }
}
