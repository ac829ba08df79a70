/**
 * The real translator over the real catalogues: which text a key, a count
 * and values give in each language.
 */
import { readFileSync } from "node:fs";
import { beforeAll, describe, expect, it } from "vitest";
import { i18n, initTranslator } from "./i18n";

function catalogue(language: string): Record<string, Record<string, string>> {
  const url = new URL(`../locales/${language}.json`, import.meta.url);
  return JSON.parse(readFileSync(url, "utf8")) as Record<string, Record<string, string>>;
}

/** A catalogue text with {{count}} filled, as the translator fills it. */
function text(language: string, group: string, key: string, count: number): string {
  const found = catalogue(language)[group]?.[key];
  if (found === undefined) throw new Error(`${language} has no ${group}.${key}`);
  return found.replaceAll("{{count}}", String(count));
}

async function lookUp(language: string, key: string, values?: Record<string, unknown>): Promise<string> {
  await i18n.changeLanguage(language);
  return i18n.t(key, values);
}

beforeAll(async () => {
  await initTranslator("ko");
  // A downloaded language that has only part of the texts.
  i18n.addResourceBundle(
    "it",
    "translation",
    { common: { confirm: "Va bene" }, sidebar: { memberCount_one: "{{count}} membro" } },
    true,
    true,
  );
});

describe("count forms", () => {
  const memberCount = (language: string, form: string, count: number) => text(language, "sidebar", form, count);
  it.each([
    ["en", 1, memberCount("en", "memberCount_one", 1)],
    ["en", 2, memberCount("en", "memberCount_other", 2)],
    ["ko", 1, memberCount("ko", "memberCount", 1)],
    ["ko", 7, memberCount("ko", "memberCount", 7)],
    // "few" and "many", which the catalogue does not hold: Russian "_other", not English.
    ["ru", 1, memberCount("ru", "memberCount_one", 1)],
    ["ru", 3, memberCount("ru", "memberCount_other", 3)],
    ["ru", 5, memberCount("ru", "memberCount_other", 5)],
    ["ru", 21, memberCount("ru", "memberCount_one", 21)],
    // French puts 0 in "one", and a million in "many".
    ["fr", 0, memberCount("fr", "memberCount_one", 0)],
    ["fr", 1_000_000, memberCount("fr", "memberCount_other", 1_000_000)],
    ["es", 1_000_000, memberCount("es", "memberCount_other", 1_000_000)],
    ["pt-BR", 1_000_000, memberCount("pt-BR", "memberCount_other", 1_000_000)],
    ["ja", 1, memberCount("ja", "memberCount_other", 1)],
    ["ja", 2, memberCount("ja", "memberCount_other", 2)],
    // A pack holding "_one" only: its own text for 1, English "_other" for 3.
    ["it", 1, "1 membro"],
    ["it", 3, memberCount("en", "memberCount_other", 3)],
  ])("%s with count %d shows %j", async (language, count, expected) => {
    await expect(lookUp(language, "sidebar.memberCount", { count })).resolves.toBe(expected);
  });
});

describe("missing texts and values", () => {
  it.each([
    [
      "a key a downloaded language lacks shows English",
      "it",
      "common.cancel",
      undefined,
      catalogue("en").common?.cancel,
    ],
    ["a key the downloaded language has shows it", "it", "common.confirm", undefined, "Va bene"],
    ["a key no language holds shows the key", "de", "common.remove", undefined, "common.remove"],
    [
      "a placeholder without a value stays visible",
      "en",
      "app.forceUpdateMessage",
      undefined,
      catalogue("en").app?.forceUpdateMessage,
    ],
    [
      "a placeholder with a value is filled",
      "en",
      "app.forceUpdateMessage",
      { version: "2.4.0" },
      catalogue("en").app?.forceUpdateMessage?.replace("{{version}}", "2.4.0"),
    ],
  ])("%s", async (_name, language, key, values, expected) => {
    expect(expected).toBeDefined();
    await expect(lookUp(language, key, values)).resolves.toBe(expected);
  });
});

describe("values are inserted as they are", () => {
  it.each([
    ["markup", "<b>bold</b> & <img src=x onerror=alert(1)>"],
    ["a placeholder", "{{count}}"],
    ["a nested lookup", "$t(common.confirm)"],
  ])("a value that looks like %s is shown literally", async (_name, value) => {
    await expect(lookUp("en", "chatArea.forwardFailed", { error: value })).resolves.toBe(`Forward failed: ${value}`);
  });
});

describe("language packs", () => {
  it("merge deep into a language, keeping its other texts", async () => {
    i18n.addResourceBundle("it", "translation", { common: { cancel: "Annulla" } }, true, true);
    await expect(lookUp("it", "common.cancel")).resolves.toBe("Annulla");
    await expect(lookUp("it", "common.confirm")).resolves.toBe("Va bene");
  });
});
