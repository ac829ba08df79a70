// @vitest-environment node
// The refresh of downloaded languages against the storage stand-in: what is
// fetched (and what not again), what is stored, and what the translator
// shows. The packs are published as the storage server would hold them.
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { startStandins, type Standins } from "../../standin/index.ts";
import ko from "../locales/ko.json";
import { i18n, initTranslator } from "./i18n";
import { applyStoredLanguagePacks, LANGUAGE_PACK_PATH, refreshLanguagePacks } from "./languagePacks";
import { LANGUAGE_PACK_STORE_KEY, languagePacks, reloadLanguagePacks } from "./languagePackStore";

/** The page's local storage, as far as the packs use it. */
class MemoryStorage {
  private readonly items = new Map<string, string>();
  getItem(key: string): string | null {
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string): void {
    this.items.set(key, value);
  }
  removeItem(key: string): void {
    this.items.delete(key);
  }
  clear(): void {
    this.items.clear();
  }
}
const localStorage = new MemoryStorage();
vi.stubGlobal("localStorage", localStorage);

let standins: Standins;
let baseUrl: string;
const FOLDER = LANGUAGE_PACK_PATH.replace(/^\//, "");

beforeAll(async () => {
  standins = await startStandins({});
  baseUrl = `${standins.urls.storage}${LANGUAGE_PACK_PATH}`;
  await initTranslator("en");
  await i18n.loadLanguages("ko");
});

afterAll(async () => {
  await standins.stop();
});

function publish(name: string, body: unknown): void {
  const text = typeof body === "string" ? body : JSON.stringify(body);
  standins.control.putStorageObject(`${FOLDER}/${name}`, "application/json", Buffer.from(text));
}

/** The storage paths fetched since the log was cleared, queries left out. */
function fetched(): string[] {
  return standins.control
    .readLog()
    .filter((entry) => entry.server === "storage")
    .map((entry) => (entry.path ?? "").replace(/\?.*$/, "").replace(`${LANGUAGE_PACK_PATH}/`, ""));
}

function storedText(): string | null {
  return localStorage.getItem(LANGUAGE_PACK_STORE_KEY);
}

const refresh = (fetcher?: (url: string) => Promise<Response>) =>
  refreshLanguagePacks({ baseUrl, ...(fetcher === undefined ? {} : { fetch: fetcher }) });

const ITALIAN = { common: { confirm: "Va bene" }, tray: { open: "Apri Halvoren", quit: "Esci" } };
const MANIFEST = {
  languages: [
    { code: "it", version: 1, name: "Italian", nativeName: "Italiano", dateLocale: "it-IT" },
    { code: "ko", version: 7, name: "Korean", nativeName: "한국어", dateLocale: "ko-KR" },
    { code: "eo", version: "2024.1", name: "Esperanto", nativeName: "Esperanto", dateLocale: "no locale!" },
    { code: "../ko", version: 1, name: "Sneaky", nativeName: "Sneaky", dateLocale: "en-US" },
    { code: "nl", version: 1, name: "Dutch", nativeName: "Nederlands", dateLocale: "nl-NL" },
    { code: "sv", version: 1, name: "Swedish", nativeName: "Svenska", dateLocale: "sv-SE" },
    { code: "fi", version: 1, name: "Finnish", nativeName: "Suomi", dateLocale: "fi-FI" },
    { code: "da", version: "1 beta/2", name: "Danish", nativeName: "Dansk", dateLocale: "da-DK" },
  ],
};

beforeEach(() => {
  localStorage.clear();
  reloadLanguagePacks();
  standins.control.clearLog();
  publish("manifest.json", MANIFEST);
  publish("it.json", ITALIAN);
  publish("ko.json", { common: { confirm: "바뀐 확인" } });
  publish("eo.json", { common: { confirm: "Bone" } });
  // Broken packs: not JSON, an array, a text that is not a string.
  publish("nl.json", "{ not json");
  publish("sv.json", ["Okej"]);
  publish("fi.json", { common: { confirm: 1 } });
  publish("da.json", { common: { confirm: "Okay" } });
});

describe("the first refresh", () => {
  it("fetches the manifest and each pack of a language that is not built in, and stores the good ones", async () => {
    await refresh();
    // Never "ko"; never the malformed code; the version percent-encoded.
    expect(fetched()).toEqual(["manifest.json", "it.json", "eo.json", "nl.json", "sv.json", "fi.json", "da.json"]);
    const daRequest = standins.control.readLog().find((entry) => entry.path?.includes("/da.json"));
    expect(daRequest?.path).toMatch(/\/da\.json\?v=1%20beta%2F2$/);

    expect(Object.keys(languagePacks.data)).toEqual(["it", "eo", "da"]);
    expect(languagePacks.languages.map((entry) => entry.code)).toEqual(["it", "ko", "eo", "nl", "sv", "fi", "da"]);
    // A locale the engine rejects counts as absent.
    expect(languagePacks.languages.find((entry) => entry.code === "eo")).not.toHaveProperty("dateLocale");
    expect(JSON.parse(storedText() ?? "null")).toEqual(languagePacks);

    expect(i18n.getFixedT("it")("common.confirm")).toBe("Va bene");
    expect(i18n.getFixedT("ko")("common.confirm")).toBe(ko.common.confirm);
  });

  it("does not fetch a pack again while its version is unchanged, and does when it changes", async () => {
    await refresh();
    standins.control.clearLog();
    await refresh();
    expect(fetched()).toEqual(["manifest.json", "nl.json", "sv.json", "fi.json"]);

    standins.control.clearLog();
    publish("manifest.json", { languages: [{ ...MANIFEST.languages[0], version: 2 }] });
    publish("it.json", { common: { confirm: "Benissimo" } });
    await refresh();
    expect(fetched()).toEqual(["manifest.json", "it.json"]);
    expect(languagePacks.data.it?.version).toBe(2);
    expect(i18n.getFixedT("it")("common.confirm")).toBe("Benissimo");
    // A language the manifest no longer lists keeps its pack.
    expect(languagePacks.data.eo).toBeDefined();
    expect(languagePacks.languages.map((entry) => entry.code)).toEqual(["it"]);
  });
});

describe("a failure saves nothing", () => {
  const network = (failing: string) => (url: string) =>
    url.includes(failing) ? Promise.reject(new TypeError("network down")) : fetch(url);

  it.each([
    ["no manifest", () => standins.control.removeStorageObject(`${FOLDER}/manifest.json`), undefined],
    ["a manifest that is not JSON", () => publish("manifest.json", "<html>"), undefined],
    ["a manifest without a list", () => publish("manifest.json", { languages: { it: 1 } }), undefined],
    ["the manifest's request failing", () => {}, network("manifest.json")],
    ["a pack's request failing", () => {}, network("eo.json")],
  ])("%s", async (_name, arrange, fetcher) => {
    const before = JSON.stringify({
      languages: [],
      data: { it: { version: 0, strings: { common: { confirm: "x" } } } },
    });
    localStorage.setItem(LANGUAGE_PACK_STORE_KEY, before);
    reloadLanguagePacks();
    arrange();
    await refresh(fetcher);
    expect(storedText()).toBe(before);
    expect(languagePacks.data.it?.version).toBe(0);
  });
});

describe("stored packs at start", () => {
  it("register languages that are not built in and delete a stored ko pack, whose texts never show", () => {
    const stored = {
      languages: [],
      data: {
        ko: { version: 1, strings: { common: { confirm: "가짜 확인" } } },
        pl: { version: 1, strings: { common: { confirm: "Dobrze" } } },
        "bad code": { version: 1, strings: { common: { confirm: "no" } } },
        cs: { version: 1, strings: ["not texts"] },
      },
    };
    localStorage.setItem(LANGUAGE_PACK_STORE_KEY, JSON.stringify(stored));
    reloadLanguagePacks();
    applyStoredLanguagePacks();
    expect(Object.keys((JSON.parse(storedText() ?? "{}") as { data: object }).data)).toEqual(["pl"]);
    expect(i18n.getFixedT("pl")("common.confirm")).toBe("Dobrze");
    expect(i18n.getFixedT("ko")("common.confirm")).toBe(ko.common.confirm);
  });

  it.each([["not json"], ["[]"], ['{"languages": {}, "data": {}}'], ['{"languages": []}']])(
    "an unreadable store %j counts as empty",
    (text) => {
      localStorage.setItem(LANGUAGE_PACK_STORE_KEY, text);
      expect(reloadLanguagePacks()).toEqual({ languages: [], data: {} });
    },
  );
});
