// @vitest-environment happy-dom
import { afterEach, describe, expect, it, vi } from "vitest";

import { findFont, BUILTIN_FONT_MANIFEST } from "./fontManifest";
import { applyFontCss, defaultFontFamily, fontPreviewStyle, SYSTEM_FONT_STACK } from "./fonts";

const root = () => document.documentElement.style;
const gaegu = findFont(BUILTIN_FONT_MANIFEST, "gaegu");
const builtIn = findFont(BUILTIN_FONT_MANIFEST, "default");

afterEach(() => {
  localStorage.clear();
  document.documentElement.lang = "ko";
  document.documentElement.removeAttribute("style");
  document.body.removeAttribute("style");
});

describe("defaultFontFamily", () => {
  it.each([
    ["ja", "the system font stack", SYSTEM_FONT_STACK],
    ["zh-Hans", "the system font stack", SYSTEM_FONT_STACK],
    ["zh-Hant", "the system font stack", SYSTEM_FONT_STACK],
    ["th", "the system font stack", SYSTEM_FONT_STACK],
    ["ko", "Pretendard", '"Pretendard"'],
    ["en", "Pretendard", '"Pretendard"'],
    ["zh", "Pretendard", '"Pretendard"'],
  ])("for the chosen language %s is %s", (lang, _name, family) => {
    localStorage.setItem("halvoren_language", lang);
    expect(defaultFontFamily()).toBe(family);
  });

  it('follows the system\'s language when the choice is "system"', () => {
    localStorage.setItem("halvoren_language", "system");
    const language = vi.spyOn(navigator, "language", "get").mockReturnValue("th-TH");
    expect(defaultFontFamily()).toBe(SYSTEM_FONT_STACK);
    language.mockReturnValue("en-GB");
    expect(defaultFontFamily()).toBe('"Pretendard"');
    language.mockRestore();
  });
});

describe("applyFontCss", () => {
  it("in Japanese draws the default font in the platform's fonts, and a loaded downloaded font as itself", () => {
    localStorage.setItem("halvoren_language", "ja");
    applyFontCss(builtIn, true);
    expect(root().getPropertyValue("--app-font")).toBe(SYSTEM_FONT_STACK);
    applyFontCss(gaegu, true);
    expect(root().getPropertyValue("--app-font")).toBe('"Gaegu"');
    expect(root().getPropertyValue("--app-line-height")).toBe("1.60");
    expect(Number(document.body.style.getPropertyValue("font-size-adjust"))).toBe(0.47);
  });

  it("keeps the default font and metrics while a downloaded font is not ready", () => {
    applyFontCss(gaegu, false);
    expect(root().getPropertyValue("--app-font")).toBe('"Pretendard"');
    expect(root().getPropertyValue("--app-line-height")).toBe("1.4");
    expect(document.body.style.getPropertyValue("font-size-adjust")).toBe("none");
  });
});

describe("fontPreviewStyle", () => {
  it("draws a font that is not ready in the built-in font", () => {
    expect(fontPreviewStyle(gaegu)).toEqual({ fontFamily: '"Pretendard", sans-serif', fontSizeAdjust: "none" });
    expect(fontPreviewStyle(builtIn)).toEqual({
      fontFamily: '"Pretendard", "Pretendard", sans-serif',
      fontSizeAdjust: "none",
    });
  });
});
