// The translator: every text the interface shows is looked up here, in the
// catalogues shipped inside the front-end (no network needed), through
// i18next and its React binding.
//
// Lookup of a key: the current language, then English; in each, with a
// numeric `count`, the count's category key, then "_other", then the bare
// key (countForms.ts); no language holding it shows the key itself.
// Placeholders are filled without escaping, because the interface always
// inserts texts as text, never as markup; one without a value stays visible.
import i18next, { type i18n as Translator, type Resource, type ResourceKey } from "i18next";
import { initReactI18next } from "react-i18next";
import de from "../locales/de.json";
import en from "../locales/en.json";
import es from "../locales/es.json";
import fr from "../locales/fr.json";
import id from "../locales/id.json";
import ja from "../locales/ja.json";
import ko from "../locales/ko.json";
import ms from "../locales/ms.json";
import ptBR from "../locales/pt-BR.json";
import ru from "../locales/ru.json";
import th from "../locales/th.json";
import tr from "../locales/tr.json";
import vi from "../locales/vi.json";
import zhHans from "../locales/zh-Hans.json";
import zhHant from "../locales/zh-Hant.json";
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

const CATALOGUES: Record<BundledLanguage, ResourceKey> = {
  ko,
  en,
  vi,
  th,
  id,
  ms,
  es,
  "pt-BR": ptBR,
  "zh-Hans": zhHans,
  "zh-Hant": zhHant,
  ja,
  fr,
  de,
  tr,
  ru,
};

function bundledResources(): Resource {
  const resources: Resource = {};
  for (const language of BUNDLED_LANGUAGES) {
    resources[language] = { translation: CATALOGUES[language] };
  }
  return resources;
}

/** The one translator of the page. */
export const i18n: Translator = i18next.createInstance();
i18n.use(CountForms).use(initReactI18next);

let initialised: Promise<void> | undefined;

/**
 * Starts the translator in `language`, once; later calls answer the same
 * start (switch languages with i18n.changeLanguage).
 */
export function initTranslator(language: string): Promise<void> {
  initialised ??= i18n
    .init({
      resources: bundledResources(),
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
    })
    .then(() => undefined);
  return initialised;
}
