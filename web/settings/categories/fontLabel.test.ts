import { beforeAll, describe, expect, it } from "vitest";

import { BUILTIN_FONT_MANIFEST, findFont } from "../../appearance/fontManifest";
import { i18n, initTranslator } from "../../appearance/i18n";
import { fontLabel } from "./fontLabel";

beforeAll(() => initTranslator("en"));

describe("font button labels", () => {
  const manifest = BUILTIN_FONT_MANIFEST;
  const remote = { ...findFont(manifest, "default"), key: "serif", name: { ko: "명조", en: "Serif", de: "Antiqua" } };

  it.each([
    ["de", "default", "Standard"],
    ["fr", "default", "Par défaut"],
    ["ko", "default", "기본"],
    ["en", "default", "Default"],
    ["de", "gaegu", "Gaegu"],
    ["ko", "nanumPen", "나눔손글씨 펜"],
  ])("in %s the font %s reads %s", async (lang, key, label) => {
    await i18n.changeLanguage(lang);
    expect(fontLabel(findFont(manifest, key), lang, i18n.t)).toBe(label);
  });

  it.each([
    ["de", "Antiqua"],
    ["ja", "Serif"],
  ])("a font only the manifest knows reads its manifest name in %s: %s", async (lang, label) => {
    await i18n.changeLanguage(lang);
    expect(fontLabel(remote, lang, i18n.t)).toBe(label);
  });
});
