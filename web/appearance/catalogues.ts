// Every built-in catalogue, keyed by language code. Loaded as a chunk of
// its own by the translator.
import type { Resource, ResourceKey } from "i18next";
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
import type { BundledLanguage } from "./i18n";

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

export function bundledResources(): Resource {
  const resources: Resource = {};
  for (const [language, texts] of Object.entries(CATALOGUES)) resources[language] = { translation: texts };
  return resources;
}
