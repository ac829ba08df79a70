// The translator: every text the interface shows is looked up here, in the
// catalogues shipped inside the front-end (no network needed), through
// i18next and its React binding.
//
// Lookup of a key: the current language, then English; in each, with a
// numeric `count`, the count's category key, then "_other", then the bare
// key (countForms.ts); no language holding it shows the key itself.
// Placeholders are filled without escaping, because the interface always
// inserts texts as text, never as markup; one without a value stays visible.
import i18next, { type i18n as Translator, type Resource } from "i18next";
import { initReactI18next } from "react-i18next";
import { CountForms } from "./countForms";

/** The built-in languages, in the order of the language menu. */
export const BUNDLED_LANGUAGES = [
  "ko",
  "en",
  "vi",
  "th",
  "id",
  "ms",
  "es",
  "pt-BR",
  "zh-Hans",
  "zh-Hant",
  "ja",
  "fr",
  "de",
  "tr",
  "ru",
] as const;

export type BundledLanguage = (typeof BUNDLED_LANGUAGES)[number];

export const FALLBACK_LANGUAGE = "en";

// The catalogues are most of the front-end's bytes: they come in a chunk of
// their own that starts loading with this module, so the page's first
// native calls need not wait for them to be parsed.
const catalogues: Promise<Resource> = import("./catalogues").then(({ bundledResources }) => bundledResources());

/** The one translator of the page. */
export const i18n: Translator = i18next.createInstance();
i18n.use(CountForms).use(initReactI18next);

let initialised: Promise<void> | undefined;

/**
 * Starts the translator in `language`, once; later calls answer the same
 * start (switch languages with i18n.changeLanguage).
 */
export function initTranslator(language: string): Promise<void> {
  initialised ??= catalogues.then(async (resources) => {
    await i18n.init({
      resources,
      lng: language,
      fallbackLng: FALLBACK_LANGUAGE,
      // Exactly the chosen language, then English: "pt-BR" never looks in "pt".
      load: "currentOnly",
      ns: ["translation"],
      defaultNS: "translation",
      returnNull: false,
      interpolation: {
        escapeValue: false,
        // A value's own text is never read for placeholders or nesting.
        skipOnVariables: true,
        maxReplaces: 1000,
      },
    });
  });
  return initialised;
}
