// @vitest-environment happy-dom
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { BACKGROUND_FILES } from "../../standin/storage/backgrounds.ts";
import { StorageClient } from "../server/storage";
import {
  BUILTIN_BACKGROUND_FILES,
  BUILTIN_THEME_MANIFEST,
  currentThemeManifest,
  findBackground,
  findOtherBubble,
  findThemeEntry,
  readThemeManifest,
  refreshThemeManifest,
  THEME_MANIFEST_KEY,
  themeClock,
  themeEntryName,
} from "./themeManifest";

const STORAGE = "http://127.0.0.1:8081";

beforeAll(() => {
  StorageClient.client().initialize(STORAGE, { signSecret: "halvoren_local_signing_key_00000001" });
});

describe("findThemeEntry", () => {
  const list = BUILTIN_THEME_MANIFEST().backgrounds;
  it.each<{ value: string | number | null | undefined; key: string | undefined }>([
    { value: undefined, key: undefined },
    { value: null, key: undefined },
    { value: "", key: undefined },
    { value: 0, key: "stripe_yellow" },
    { value: 3, key: "triangle_coral" },
    { value: "3", key: "triangle_coral" },
    { value: "15", key: "cute_botanical" },
    { value: "16", key: undefined },
    { value: -1, key: undefined },
    { value: 1.5, key: undefined },
    { value: "wave_aqua", key: "wave_aqua" },
    { value: "waveAqua", key: "wave_aqua" },
    { value: "WAVE_AQUA", key: undefined },
    { value: "3a", key: undefined },
    { value: "nonsense", key: undefined },
  ])("$value finds $key", ({ value, key }) => {
    expect(findThemeEntry(list, value)?.key).toBe(key);
  });

  it("finds others' colours by alias too, and entries without aliases by key", () => {
    expect(findOtherBubble("softPink")?.key).toBe("soft_pink");
    expect(findOtherBubble("latte")?.light.bg).toBe("#F0E2D2");
  });
});

describe("the built-in manifest", () => {
  it("has 16 backgrounds on the storage server, in the auto pool's order, and 10 colours a side", () => {
    const manifest = BUILTIN_THEME_MANIFEST();
    expect(manifest.autoPool).toEqual(manifest.backgrounds.map((entry) => entry.key));
    expect(manifest.backgrounds).toHaveLength(16);
    expect(manifest.backgrounds[2]).toEqual({
      key: "check_green",
      aliases: ["checkGreen"],
      name: { ko: "체크", en: "Checkered" },
      url: `${STORAGE}/public/images/backgrounds/check_mint_green.png`,
      thumbUrl: `${STORAGE}/public/w_300,h_300,c_cover,f_webp/images/backgrounds/check_mint_green.png`,
    });
    expect(manifest.bubbles.mine.map((bubble) => bubble.key)).toEqual([
      ...["blue", "indigo", "rose", "coral", "amber", "mint", "forest", "slate", "brown", "black"],
    ]);
    expect(manifest.bubbles.others.at(-1)?.key).toBe("latte");
    expect(readThemeManifest(manifest)).toEqual(manifest);
  });

  it("names exactly the images the storage stand-in publishes", () => {
    expect(BUILTIN_BACKGROUND_FILES).toEqual(BACKGROUND_FILES);
  });

  it.each([
    { lang: "ko", name: "체크" },
    { lang: "en", name: "Checkered" },
    { lang: "de", name: "Checkered" },
  ])("names an entry in $lang: $name", ({ lang, name }) => {
    const entry = findBackground("check_green");
    expect(entry && themeEntryName(entry, lang)).toBe(name);
  });

  it("falls back to Korean, then to the key", () => {
    expect(themeEntryName({ key: "k", name: { ko: "한" } }, "en")).toBe("한");
    expect(themeEntryName({ key: "k", name: {} }, "en")).toBe("k");
  });
});

const bubble = (key: string, bg = "#112233") => ({
  key,
  name: { en: key },
  light: { bg, text: "#fff" },
  dark: { bg, text: "#000000" },
});
const background = (key: string, url = `https://cdn.example/${key}.png`) => ({
  key,
  name: { en: key },
  url,
  thumbUrl: url,
});

describe("readThemeManifest", () => {
  it("drops entries whose colours are not hexadecimal or whose images are not http(s)", () => {
    const manifest = readThemeManifest({
      version: 2,
      autoPool: ["ok", 7],
      backgrounds: [
        background("ok"),
        background("script", "javascript:alert(1)"),
        background("data", "data:image/png;base64,AAAA"),
        background("relative", "/images/a.png"),
        { key: "", url: "https://cdn.example/a.png", thumbUrl: "https://cdn.example/a.png" },
        "not an entry",
      ],
      bubbles: {
        mine: [
          bubble("ok"),
          bubble("named", "red"),
          bubble("escape", "#fff; background: url(https://evil.example/x)"),
          bubble("function", "rgb(1,2,3)"),
          { key: "half", light: { bg: "#fff", text: "#000" } },
        ],
        others: [bubble("ok", "#ABCDEF80")],
      },
    });
    expect(manifest?.version).toBe(2);
    expect(manifest?.autoPool).toEqual(["ok"]);
    expect(manifest?.backgrounds.map((entry) => entry.key)).toEqual(["ok"]);
    expect(manifest?.bubbles.mine.map((entry) => entry.key)).toEqual(["ok"]);
    expect(manifest?.bubbles.others.map((entry) => entry.key)).toEqual(["ok"]);
  });

  it.each([
    { what: "no backgrounds", raw: { backgrounds: [], bubbles: { mine: [bubble("a")] } } },
    { what: "no own colours", raw: { backgrounds: [background("a")], bubbles: { mine: [], others: [bubble("b")] } } },
    {
      what: "only unusable backgrounds",
      raw: { backgrounds: [background("a", "ftp://x/a.png")], bubbles: { mine: [bubble("a")] } },
    },
    { what: "not an object", raw: [1, 2] },
  ])("counts a manifest with $what as empty", ({ raw }) => {
    expect(readThemeManifest(raw)).toBeNull();
  });
});

describe("refreshThemeManifest", () => {
  const remote = {
    version: 7,
    autoPool: [],
    backgrounds: [background("remote")],
    bubbles: { mine: [bubble("m")], others: [] },
  };
  let now = 1_000_000_000;
  const fetchMock = vi.fn<typeof fetch>();

  beforeEach(() => {
    localStorage.clear();
    now = 1_000_000_000;
    themeClock.now = () => now;
    fetchMock.mockReset();
    vi.stubGlobal("fetch", fetchMock);
    vi.spyOn(console, "warn").mockImplementation(() => {});
  });

  afterEach(() => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it("fetches once for two callers, caches, and does not fetch again within 6 hours", async () => {
    fetchMock.mockImplementation(() => Promise.resolve(Response.json(remote)));
    const [first, second] = await Promise.all([refreshThemeManifest(), refreshThemeManifest()]);
    expect(fetchMock).toHaveBeenCalledTimes(1);
    expect(fetchMock.mock.calls[0]?.[0]).toBe(`${STORAGE}/public/halvoren/themes/manifest.json`);
    expect(first.version).toBe(7);
    expect(second).toBe(first);
    expect(currentThemeManifest().backgrounds[0]?.key).toBe("remote");

    now += 21_600_000 - 1;
    await refreshThemeManifest();
    expect(fetchMock).toHaveBeenCalledTimes(1);
    now += 1;
    await refreshThemeManifest();
    expect(fetchMock).toHaveBeenCalledTimes(2);
  });

  it.each([
    { what: "an HTTP error", answer: () => new Response("no", { status: 503 }) },
    { what: "an empty manifest", answer: () => Response.json({ backgrounds: [], bubbles: { mine: [] } }) },
    {
      what: "a manifest whose only colour would reach CSS unchecked",
      answer: () => Response.json({ backgrounds: [background("a")], bubbles: { mine: [bubble("a", "red;x")] } }),
    },
    { what: "no JSON", answer: () => new Response("<html>") },
  ])("keeps the cached manifest after $what", async ({ answer }) => {
    localStorage.setItem(THEME_MANIFEST_KEY, JSON.stringify({ fetchedAt: 0, data: remote }));
    fetchMock.mockImplementation(() => Promise.resolve(answer()));
    expect((await refreshThemeManifest()).version).toBe(7);
    expect(currentThemeManifest().version).toBe(7);
    expect(console.warn).toHaveBeenCalledWith(expect.stringContaining("refresh failed"), expect.anything());
  });

  it("uses the built-in manifest when nothing usable is cached and the fetch fails", async () => {
    localStorage.setItem(THEME_MANIFEST_KEY, JSON.stringify({ fetchedAt: now, data: { backgrounds: [] } }));
    fetchMock.mockRejectedValue(new TypeError("offline"));
    expect((await refreshThemeManifest()).version).toBe(1);
    expect(currentThemeManifest()).toBe(BUILTIN_THEME_MANIFEST());
  });
});
