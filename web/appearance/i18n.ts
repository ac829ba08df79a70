// The translator: every text the interface shows is looked up here, in the
// catalogues shipped inside the front-end (no network needed), through
// i18next and its React binding. Only the languages in use are loaded.
//
// Lookup of a key: the current language, then English; in each, with a
// numeric `count`, the count's category key, then "_other", then the bare
// key (countForms.ts); no language holding it shows the key itself.
// Placeholders are filled without escaping, because the interface always
// inserts texts as text, never as markup; one without a value stays visible.
import i18next, { type BackendModule, type i18n as Translator, type ReadCallback, type ResourceKey } from "i18next";
import { initReactI18next } from "react-i18next";
import { loadCatalogue } from "./catalogues";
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

const BUNDLED: ReadonlySet<string> = new Set(BUNDLED_LANGUAGES);

/** The code is one of the translator's built-in catalogues. */
export function isBundledLanguage(language: string): language is BundledLanguage {
  return BUNDLED.has(language);
}

const requested = new Map<BundledLanguage, Promise<ResourceKey>>();

/**
 * Starts loading a built-in catalogue (each is a chunk of its own) before
 * the translator asks for it, so that its parsing overlaps the rest of the
 * start-up. Loading the same language again reuses the first load.
 */
export function preloadCatalogue(language: string): void {
  if (isBundledLanguage(language)) void catalogueOf(language).catch(() => {});
}

function catalogueOf(language: BundledLanguage): Promise<ResourceKey> {
  let load = requested.get(language);
  if (load === undefined) {
    load = loadCatalogue(language);
    // A failed load may be tried again by the translator.
    load.catch(() => requested.delete(language));
    requested.set(language, load);
  }
  return load;
}

/**
 * Where the translator gets a language's texts: the built-in catalogue,
 * loaded on first use. A language that is not built in starts empty; its
 * downloaded pack is merged in by the language packs.
 */
const BuiltInCatalogues: BackendModule = {
  type: "backend",
  init: () => {},
  read(language: string, _namespace: string, callback: ReadCallback): void {
    if (!isBundledLanguage(language)) {
      callback(null, {});
      return;
    }
    catalogueOf(language).then(
      (texts) => callback(null, texts),
      (error: unknown) => callback(error instanceof Error ? error : String(error), false),
    );
  },
};

/** The one translator of the page. */
export const i18n: Translator = i18next.createInstance();
i18n.use(BuiltInCatalogues).use(CountForms).use(initReactI18next);

let initialised: Promise<void> | undefined;

/**
 * Starts the translator in `language` with its texts and English loaded,
 * once; later calls answer the same start (switch languages with
 * i18n.changeLanguage, which loads the new language's texts first).
 */
export function initTranslator(language: string): Promise<void> {
  preloadCatalogue(language);
  preloadCatalogue(FALLBACK_LANGUAGE);
  initialised ??= (async () => {
    await i18n.init({
      lng: language,
      fallbackLng: FALLBACK_LANGUAGE,
      // Exactly the chosen language, then English: "pt-BR" never looks in "pt".
      load: "currentOnly",
      ns: ["translation"],
      defaultNS: "translation",
      returnNull: false,
      // Texts that arrive later (a downloaded language) show at once.
      react: { bindI18nStore: "added" },
      interpolation: {
        escapeValue: false,
        // A value's own text is never read for placeholders or nesting.
        skipOnVariables: true,
        maxReplaces: 1000,
      },
    });
  })();
  return initialised;
}
