// The built-in catalogues, each a chunk of its own: a page loads only the
// languages it speaks (the chosen one and English, the fallback), and a
// change of language loads the new one then. Holding all fifteen parsed in
// every page cost the web process several megabytes for texts never shown.
import type { ResourceKey } from "i18next";
import type { BundledLanguage } from "./i18n";

interface CatalogueModule {
  default: ResourceKey;
}

const LOADERS: Record<BundledLanguage, () => Promise<CatalogueModule>> = {
  ko: () => import("../locales/ko.json"),
  en: () => import("../locales/en.json"),
  vi: () => import("../locales/vi.json"),
  th: () => import("../locales/th.json"),
  id: () => import("../locales/id.json"),
  ms: () => import("../locales/ms.json"),
  es: () => import("../locales/es.json"),
  "pt-BR": () => import("../locales/pt-BR.json"),
  "zh-Hans": () => import("../locales/zh-Hans.json"),
  "zh-Hant": () => import("../locales/zh-Hant.json"),
  ja: () => import("../locales/ja.json"),
  fr: () => import("../locales/fr.json"),
  de: () => import("../locales/de.json"),
  tr: () => import("../locales/tr.json"),
  ru: () => import("../locales/ru.json"),
};

/** The texts of one built-in language. */
export async function loadCatalogue(language: BundledLanguage): Promise<ResourceKey> {
  return (await LOADERS[language]()).default;
}
