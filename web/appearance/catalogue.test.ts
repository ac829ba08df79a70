/**
 * Checks the shipped text catalogues against the key list and against English.
 *
 * web/locales/keys.json is the key list in catalogue order: { group: [key, ...] }. Keys inside the two
 * nested groups are written with a dot ("reasons.spam" in group "report", "presets.waveAqua" in group
 * "chatBackground"), so a full text key is always `${group}.${key}`. Count texts are listed in the form
 * every language but Korean stores them, as two keys ending in "_one" and "_other"; Korean stores the
 * bare key instead.
 */
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { join, relative } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";

const WEB_DIR = fileURLToPath(new URL("..", import.meta.url));
const LOCALES_DIR = join(WEB_DIR, "locales");

const LANGUAGES = [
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
type Language = (typeof LANGUAGES)[number];

const PLACEHOLDER_NAMES: ReadonlySet<string> = new Set([
  "a",
  "articles",
  "b",
  "boards",
  "callType",
  "cap",
  "count",
  "date",
  "direction",
  "done",
  "duration",
  "error",
  "file",
  "fileCount",
  "h",
  "imageCount",
  "img",
  "key",
  "m",
  "min",
  "minutes",
  "name",
  "name1",
  "name2",
  "names",
  "number",
  "pct",
  "percent",
  "sec",
  "seconds",
  "total",
  "type",
  "version",
]);

/** Short universal words ("OK", "Aa", "{{count}}s", brand and font names) may stay as in English. */
const MAX_TEXTS_IDENTICAL_TO_ENGLISH = 40;

const COUNT_SUFFIX = /_(one|other)$/;

type Catalogue = Map<string, string>;

function readJson(path: string): unknown {
  return JSON.parse(readFileSync(path, "utf8")) as unknown;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** Flattens {group: {key: text}} into "group.key" -> text; leaves that are not strings are reported. */
function flatten(tree: unknown, problems: string[], prefix = ""): Catalogue {
  const out: Catalogue = new Map();
  if (!isRecord(tree)) {
    problems.push(`${prefix || "<root>"}: expected an object`);
    return out;
  }
  for (const [name, value] of Object.entries(tree)) {
    const key = prefix ? `${prefix}.${name}` : name;
    if (typeof value === "string") out.set(key, value);
    else if (isRecord(value)) for (const [k, v] of flatten(value, problems, key)) out.set(k, v);
    else problems.push(`${key}: expected a text, got ${JSON.stringify(value)}`);
  }
  return out;
}

function loadKeyList(): string[] {
  const tree = readJson(join(LOCALES_DIR, "keys.json"));
  if (!isRecord(tree)) throw new Error("keys.json: expected an object of groups");
  const keys: string[] = [];
  for (const [group, list] of Object.entries(tree)) {
    if (!Array.isArray(list)) throw new Error(`keys.json: group ${group} is not an array`);
    for (const key of list) {
      if (typeof key !== "string") throw new Error(`keys.json: group ${group} holds a non-text key`);
      keys.push(`${group}.${key}`);
    }
  }
  return keys;
}

function expectedKeys(keyList: readonly string[], language: Language): Set<string> {
  if (language !== "ko") return new Set(keyList);
  return new Set(keyList.map((key) => key.replace(COUNT_SUFFIX, "")));
}

function placeholders(text: string): Set<string> {
  return new Set([...text.matchAll(/\{\{\s*([^{}]*?)\s*\}\}/g)].map((m) => m[1] ?? ""));
}

/** Everything wrong with one text on its own, as short descriptions. */
function textProblems(text: string): string[] {
  const problems: string[] = [];
  if (text.trim() === "") problems.push("empty text");
  if (/<[A-Za-z/]/.test(text)) problems.push("markup");
  if (/&(#\d+|#x[0-9A-Fa-f]+|[A-Za-z]+);/.test(text)) problems.push("HTML entity");
  if (text.includes("$t(")) problems.push("nesting $t(");
  if (/\{\{-/.test(text)) problems.push("unescaped placeholder {{-");
  if (/\{\{[^{}]*,[^{}]*\}\}/.test(text)) problems.push("formatted placeholder {{name, format}}");
  for (const name of placeholders(text)) {
    if (!/,/.test(name) && !PLACEHOLDER_NAMES.has(name)) problems.push(`unknown placeholder {{${name}}}`);
  }
  if (/[{}]/.test(text.replace(/\{\{[^{}]*\}\}/g, ""))) problems.push("stray brace");
  return problems;
}

function sameSet(a: ReadonlySet<string>, b: ReadonlySet<string>): boolean {
  return a.size === b.size && [...a].every((x) => b.has(x));
}

function loadCatalogue(language: Language): { texts: Catalogue; problems: string[] } {
  const problems: string[] = [];
  const texts = flatten(readJson(join(LOCALES_DIR, `${language}.json`)), problems);
  return { texts, problems };
}

/** Placeholders English uses for a key; a bare (Korean) count key takes those of both English forms. */
function englishPlaceholders(english: Catalogue, key: string): Set<string> | undefined {
  const text = english.get(key);
  if (text !== undefined) return placeholders(text);
  const one = english.get(`${key}_one`);
  const other = english.get(`${key}_other`);
  if (one === undefined || other === undefined) return undefined;
  return new Set([...placeholders(one), ...placeholders(other)]);
}

function sourceFiles(dir: string): string[] {
  const out: string[] = [];
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) {
      if (["node_modules", "dist", "locales"].includes(entry.name)) continue;
      out.push(...sourceFiles(path));
    } else if (/\.tsx?$/.test(entry.name) && !/\.(test|spec)\.tsx?$/.test(entry.name) && !/\.d\.ts$/.test(entry.name)) {
      out.push(path);
    }
  }
  return out;
}

/**
 * Literal keys passed to t(...), i18n.t(...) or any `x.t(...)`; keys built at run time (a template with
 * ${...}, a variable) are left out.
 */
function literalKeysIn(source: string): string[] {
  const call = /(?:^|[^\w$])(?:[A-Za-z_$][\w$]*\.)?t\(\s*(["'`])([A-Za-z]\w*(?:\.\w+)+)\1\s*[,)]/g;
  return [...source.matchAll(call)].map((m) => m[2] ?? "");
}

const keyList = loadKeyList();
const present = LANGUAGES.filter((language) => existsSync(join(LOCALES_DIR, `${language}.json`)));
const absent = LANGUAGES.filter((language) => !present.includes(language));
const english = loadCatalogue("en").texts;

describe("the checker itself", () => {
  it.each([
    ["", "empty text"],
    ["   ", "empty text"],
    ["Hello <b>{{name}}</b>", "markup"],
    ["Line</br>", "markup"],
    ["Tom &amp; Jerry", "HTML entity"],
    ["See $t(common.ok)", "nesting $t("],
    ["{{- name}} joined", "unescaped placeholder {{-"],
    ["Closes {{date, datetime}}", "formatted placeholder {{name, format}}"],
    ["{{user}} joined", "unknown placeholder {{user}}"],
    ["{{count} members", "stray brace"],
  ])("finds the fault in %j", (text, problem) => {
    expect(textProblems(text)).toContain(problem);
  });

  it.each(["{{names}} and {{count}} more", "{{ count }} ({{pct}}%)", "3 < 5 & 2 > 1", "Line one\nline two"])(
    "accepts %j",
    (text) => {
      expect(textProblems(text)).toEqual([]);
    },
  );

  it("reads literal keys and skips computed ones", () => {
    const source = [
      `const a = t("common.save");`,
      `i18n.t('sidebar.memberCount', { count });`,
      "label = t(`chatArea.sendFailed`)",
      "t(`inviteResult.${key}`); t(key); format(\"common.x\"); it('works', f);",
    ].join("\n");
    expect(literalKeysIn(source)).toEqual(["common.save", "sidebar.memberCount", "chatArea.sendFailed"]);
  });
});

describe("key list", () => {
  it("has no duplicate keys and both count forms of every count text", () => {
    expect(keyList.length - new Set(keyList).size).toBe(0);
    const counted = keyList.filter((key) => COUNT_SUFFIX.test(key));
    const stems = new Set(counted.map((key) => key.replace(COUNT_SUFFIX, "")));
    for (const stem of stems) {
      expect(keyList, stem).toEqual(expect.arrayContaining([`${stem}_one`, `${stem}_other`]));
    }
    expect(counted.length).toBe(stems.size * 2);
  });
});

describe.each(present)("catalogue %s", (language) => {
  const { texts, problems: shapeProblems } = loadCatalogue(language);

  it("has exactly the keys of the key list", () => {
    const expected = expectedKeys(keyList, language);
    const missing = [...expected].filter((key) => !texts.has(key));
    const extra = [...texts.keys()].filter((key) => !expected.has(key));
    expect(shapeProblems).toEqual([]);
    expect({ missing, extra }).toEqual({ missing: [], extra: [] });
  });

  it("has no empty text, markup, nesting or unknown placeholder", () => {
    const faults = [...texts].flatMap(([key, text]) => textProblems(text).map((p) => `${key}: ${p}`));
    expect(faults).toEqual([]);
  });

  it.skipIf(language === "en")("uses the placeholders of the English text", () => {
    const faults: string[] = [];
    for (const [key, text] of texts) {
      const want = englishPlaceholders(english, key);
      if (want === undefined) continue; // reported as an extra key above
      const got = placeholders(text);
      if (!sameSet(got, want)) faults.push(`${key}: {${[...got].join(", ")}} instead of {${[...want].join(", ")}}`);
    }
    expect(faults).toEqual([]);
  });

  it.skipIf(language === "en")("is translated, not a copy of English", () => {
    const identical = [...texts].filter(([key, text]) => english.get(key) === text).map(([key]) => key);
    const sample = `${identical.slice(0, 30).join(", ")}${identical.length > 30 ? ", ..." : ""}`;
    expect(identical.length, `texts equal to English: ${sample}`).toBeLessThanOrEqual(MAX_TEXTS_IDENTICAL_TO_ENGLISH);
  });
});

describe("keys used in the code", () => {
  it("exist in the English catalogue", () => {
    const unknown: string[] = [];
    for (const file of sourceFiles(WEB_DIR)) {
      for (const key of literalKeysIn(readFileSync(file, "utf8"))) {
        const found = english.has(key) || (english.has(`${key}_one`) && english.has(`${key}_other`));
        if (!found) unknown.push(`${relative(WEB_DIR, file)}: ${key}`);
      }
    }
    expect(unknown).toEqual([]);
  });
});

it("ships a catalogue for every built-in language", () => {
  expect(absent).toEqual([]);
});
