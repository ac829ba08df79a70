// @vitest-environment happy-dom
// The stored choice, the page's start in it (document language and tray
// texts), the locale dates get, and the site pages, with the real
// translator and catalogues.
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import en from "../locales/en.json";
import ja from "../locales/ja.json";
import th from "../locales/th.json";
import { FakeShell } from "../shell/testing/fakeShell";
import { i18n } from "./i18n";
import {
  availableLanguages,
  dateLocale,
  getLanguageSetting,
  LANGUAGE_SETTING_KEY,
  LANGUAGES,
  resolveLanguage,
  setLanguage,
  sitePageUrl,
} from "./language";
import { LANGUAGE_PACK_STORE_KEY, reloadLanguagePacks } from "./languagePackStore";
import { startLanguage } from "./languageStartup";

const CATALOGUES = { en, ja, th };

function trayTexts(language: keyof typeof CATALOGUES): { show: string; quit: string } {
  const { tray } = CATALOGUES[language];
  return { show: tray.open, quit: tray.quit };
}

const shell = new FakeShell().handle("set_tray_labels", () => null);
const PACKS = {
  languages: [
    { code: "it", version: 3, name: "Italian", nativeName: "Italiano", dateLocale: "it-IT" },
    { code: "eo", version: "1", name: "Esperanto", nativeName: "Esperanto", dateLocale: "not a locale!" },
    { code: "ko", version: 9, name: "Korean", nativeName: "한국어", dateLocale: "ko-KR" },
  ],
  data: { it: { version: 3, strings: { tray: { open: "Apri Halvoren" } } } },
};

beforeAll(async () => {
  // No manifest is reachable from here: the refresh at start fails quietly.
  vi.spyOn(globalThis, "fetch").mockRejectedValue(new TypeError("offline"));
  localStorage.setItem(LANGUAGE_SETTING_KEY, "th");
  localStorage.setItem(LANGUAGE_PACK_STORE_KEY, JSON.stringify(PACKS));
  reloadLanguagePacks();
  Object.assign(window, { __SHELL_INTERNALS__: shell });
  await startLanguage();
});

afterAll(() => {
  vi.restoreAllMocks();
  Reflect.deleteProperty(window, "__SHELL_INTERNALS__");
});

beforeEach(() => {
  shell.calls.length = 0;
});

async function waitForTrayLabels(expected: { show: string; quit: string }): Promise<void> {
  await vi.waitFor(() => expect(shell.callsOf("set_tray_labels").at(-1)?.args).toEqual(expected));
}

describe("start-up in the stored language", () => {
  it("a stored th gives the document language th and the Thai tray texts", async () => {
    expect(i18n.language).toBe("th");
    expect(document.documentElement.lang).toBe("th");
    // Only the chosen language and English were loaded.
    expect(i18n.hasResourceBundle("th", "translation")).toBe(true);
    expect(i18n.hasResourceBundle("ja", "translation")).toBe(false);
    await startLanguage();
    shell.calls.length = 0;
    await setLanguage("th");
    await waitForTrayLabels(trayTexts("th"));
  });

  it("every change updates the tray and the document language, loading the new texts", async () => {
    await setLanguage("ja");
    expect(document.documentElement.lang).toBe("ja");
    expect(i18n.t("common.confirm")).not.toBe("common.confirm");
    await waitForTrayLabels(trayTexts("ja"));
    expect(localStorage.getItem(LANGUAGE_SETTING_KEY)).toBe("ja");
  });

  it("a downloaded language shows its pack's texts and English for the rest", async () => {
    await setLanguage("it");
    await waitForTrayLabels({ show: "Apri Halvoren", quit: trayTexts("en").quit });
    expect(document.documentElement.lang).toBe("it");
  });
});

describe("the stored choice", () => {
  it.each([
    [null, "system"],
    ["system", "system"],
    ["th", "th"],
    ["it", "it"],
    ["", "system"],
    ["../th", "system"],
    ["th; lang=ko", "system"],
    ['{"code":"th"}', "system"],
  ])("%j counts as %j", (stored, expected) => {
    if (stored === null) localStorage.removeItem(LANGUAGE_SETTING_KEY);
    else localStorage.setItem(LANGUAGE_SETTING_KEY, stored);
    expect(getLanguageSetting()).toBe(expected);
  });

  it("system follows the engine's preferred language", () => {
    const preferred = vi.spyOn(navigator, "language", "get").mockReturnValue("zh-TW");
    expect(resolveLanguage("system")).toBe("zh-Hant");
    expect(resolveLanguage("it")).toBe("it");
    preferred.mockRestore();
  });

  it("a malformed choice is kept as system", async () => {
    await setLanguage("../../etc");
    expect(localStorage.getItem(LANGUAGE_SETTING_KEY)).toBe("system");
  });
});

describe("dateLocale", () => {
  const fixed = new Date(Date.UTC(2024, 2, 5, 12, 0, 0));
  it.each([
    ["ko", "ko-KR"],
    ["es", "es-419"],
    ["zh-Hant", "zh-TW"],
    // From the manifest.
    ["it", "it-IT"],
    // The manifest's locale is not one the engine accepts: en-US.
    ["eo", "en-US"],
    // Not in any manifest.
    ["xx", "en-US"],
  ])("%s formats dates in %s", async (language, expected) => {
    await i18n.changeLanguage(language);
    expect(dateLocale()).toBe(expected);
    expect(fixed.toLocaleDateString(dateLocale(), { timeZone: "UTC" })).toBe(
      fixed.toLocaleDateString(expected, { timeZone: "UTC" }),
    );
  });
});

describe("sitePageUrl and availableLanguages", () => {
  it.each([
    ["ko", "/ko/terms"],
    ["ja", "/en/terms"],
    ["it", "/en/terms"],
  ])("in %s the terms page ends in %s", async (language, ending) => {
    await i18n.changeLanguage(language);
    expect(sitePageUrl("terms")).toMatch(new RegExp(`^https?://[^/]+${ending}$`));
  });

  it("lists the built-ins in menu order, then the manifest's other languages", () => {
    expect(availableLanguages().map((language) => language.code)).toEqual([
      ...LANGUAGES.map((language) => language.code),
      "it",
      "eo",
    ]);
  });
});
