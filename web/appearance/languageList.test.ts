// Which built-in language a system's language tag gives, and which codes
// and locales from outside are let through.
import { describe, expect, it } from "vitest";
import { acceptedDateLocale, detectLanguage, isLanguageCode, LANGUAGES } from "./languageList";
import { BUNDLED_LANGUAGES } from "./i18n";

describe("detectLanguage", () => {
  it.each([
    ["zh-TW", "zh-Hant"],
    ["zh-HK", "zh-Hant"],
    ["zh-MO", "zh-Hant"],
    ["zh-Hant-CN", "zh-Hant"],
    ["zh_hant", "zh-Hant"],
    ["zh-CN", "zh-Hans"],
    ["zh-Hans-TW", "zh-Hant"],
    ["zh", "zh-Hans"],
    ["pt-PT", "pt-BR"],
    ["pt", "pt-BR"],
    ["in", "id"],
    ["in-ID", "id"],
    ["es-MX", "es"],
    ["it", "en"],
    ["it-IT", "en"],
    ["en_GB", "en"],
    ["ko-KR", "ko"],
    ["KO", "ko"],
    ["th-TH", "th"],
    ["ru_RU", "ru"],
    ["", "en"],
  ])("%j gives %s", (tag, expected) => {
    expect(detectLanguage(tag)).toBe(expected);
  });
});

describe("LANGUAGES", () => {
  it("lists the built-in catalogues in menu order, each with a locale the engine accepts", () => {
    expect(LANGUAGES.map((language) => language.code)).toEqual([...BUNDLED_LANGUAGES]);
    for (const { dateLocale } of LANGUAGES) expect(acceptedDateLocale(dateLocale)).toBe(dateLocale);
  });
});

describe("codes and locales from outside", () => {
  it.each([
    ["it", true],
    ["pt-BR", true],
    ["sr-Latn-RS", true],
    ["x1", true],
    ["", false],
    ["../ko", false],
    ["it/../../x", false],
    ["it-", false],
    ["-it", false],
    ["it--IT", false],
    ["it IT", false],
    ["it_IT", false],
    ["it?v=1", false],
    [42, false],
    [null, false],
  ])("code %j is well formed: %s", (code, expected) => {
    expect(isLanguageCode(code)).toBe(expected);
  });

  it.each([
    ["it-IT", "it-IT"],
    ["eo", "eo"],
    ["", undefined],
    ["not a locale!", undefined],
    ["en_US", undefined],
    [7, undefined],
    [undefined, undefined],
  ])("date locale %j counts as %j", (locale, expected) => {
    expect(acceptedDateLocale(locale)).toBe(expected);
  });
});
