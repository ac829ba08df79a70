// A font button's label. The manifest names fonts in Korean and English
// only; the catalogue has the built-in fonts' names in every language, so
// German reads "Standard" rather than the English "Default".
import type { TFunction } from "i18next";

import { fontDisplayName, type FontEntry } from "../../appearance/fontManifest";

const CATALOGUE_NAMES: Readonly<Record<string, string | undefined>> = {
  default: "sidebar.fontFamilyDefault",
  nanumPen: "sidebar.fontFamilyNanumPen",
  gaegu: "sidebar.fontFamilyGaegu",
};

export function fontLabel(font: FontEntry, lang: string, t: TFunction): string {
  const named: Readonly<Record<string, string | undefined>> = font.name;
  const own = named[lang];
  if (own !== undefined) return own;
  const key = CATALOGUE_NAMES[font.key];
  return key === undefined ? fontDisplayName(font, lang) : t(key);
}
