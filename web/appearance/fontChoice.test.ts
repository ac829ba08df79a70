// @vitest-environment happy-dom
// Choosing fonts one after another while their files download.
import { afterEach, describe, expect, it, vi } from "vitest";

import type { FontEntry } from "./fontManifest";

/** The downloads, each ended by the test: true = the font is ready. */
const downloads = new Map<string, (ready: boolean) => void>();
const ready = new Set<string>(["default"]);

vi.mock("./fontLoader", () => ({
  addDocumentFace: () => {},
  createFontLoader: () => ({
    isFontReady: (font: FontEntry) => ready.has(font.key),
    loadFont: (font: FontEntry) =>
      ready.has(font.key)
        ? Promise.resolve(true)
        : new Promise<boolean>((resolve) =>
            downloads.set(font.key, (done) => {
              if (done) ready.add(font.key);
              resolve(done);
            }),
          ),
  }),
}));

const { chooseFont, FONT_FAMILY_KEY } = await import("./fonts");

afterEach(() => {
  downloads.clear();
  ready.clear();
  ready.add("default");
  localStorage.clear();
  document.documentElement.removeAttribute("style");
});

const shownFont = () => document.documentElement.style.getPropertyValue("--app-font");

describe("chooseFont", () => {
  it.each<[string, string[], [string, boolean][], string]>([
    // name, keys chosen in order, downloads ended in order, font shown at the end
    ["Gaegu, then Default while Gaegu downloads", ["gaegu", "default"], [["gaegu", true]], '"Pretendard"'],
    [
      "Gaegu, then Nanum Pen, Gaegu's download ending last",
      ["gaegu", "nanumPen"],
      [
        ["nanumPen", true],
        ["gaegu", true],
      ],
      '"NanumPenScript"',
    ],
    [
      "Gaegu, then Nanum Pen, Gaegu's download ending first",
      ["gaegu", "nanumPen"],
      [
        ["gaegu", true],
        ["nanumPen", true],
      ],
      '"NanumPenScript"',
    ],
    [
      "Gaegu, then Nanum Pen whose download fails, then Gaegu's ends",
      ["gaegu", "nanumPen"],
      [
        ["nanumPen", false],
        ["gaegu", true],
      ],
      '"Pretendard"',
    ],
    ["Gaegu alone", ["gaegu"], [["gaegu", true]], '"Gaegu"'],
  ])("%s", async (_name, keys, ended, shown) => {
    const answers = keys.map((key) => chooseFont(key));
    for (const [key, done] of ended) {
      await vi.waitFor(() => expect(downloads.has(key)).toBe(true));
      downloads.get(key)?.(done);
      await Promise.resolve();
    }
    await Promise.all(answers);
    expect(localStorage.getItem(FONT_FAMILY_KEY)).toBe(keys.at(-1));
    expect(shownFont()).toBe(shown);
  });
});
