// The language the page starts in until the user's own choice is wired in:
// the system's language when it is one of the built-in ones, else English.
import { BUNDLED_LANGUAGES, FALLBACK_LANGUAGE, type BundledLanguage } from "../appearance/i18n";

export function startupLanguage(preferred: readonly string[] = systemLanguages()): BundledLanguage {
  for (const tag of preferred) {
    const exact = BUNDLED_LANGUAGES.find((code) => code.toLowerCase() === tag.toLowerCase());
    if (exact !== undefined) return exact;
    const base = tag.split("-")[0]?.toLowerCase();
    const byBase = BUNDLED_LANGUAGES.find((code) => code === base);
    if (byBase !== undefined) return byBase;
  }
  return FALLBACK_LANGUAGE;
}

function systemLanguages(): readonly string[] {
  return typeof navigator === "undefined" ? [] : navigator.languages;
}
