// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from "vitest";

import { BUILTIN_FONT_MANIFEST, findFont, fontDisplayName, readFontManifest } from "./fontManifest";

const SHA = "ab".repeat(32);

function entry(changes: Record<string, unknown> = {}, file: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    key: "pen",
    bundled: false,
    name: { ko: "펜", en: "Pen" },
    cssFamily: "Pen Script",
    metrics: { sizeMultiplier: 1.2, desktop: { fontSizeAdjust: "0.5", lineHeight: "1.8" } },
    files: [
      {
        url: "https://storage.example/public/halvoren/fonts/pen.ttf",
        postScriptName: "Pen-Regular",
        format: "truetype",
        weight: 400,
        weightRange: [400, 700],
        bytes: 1234,
        sha256: SHA,
        ...file,
      },
    ],
    ...changes,
  };
}

const metrics = (desktop: Record<string, unknown>) => ({ metrics: { sizeMultiplier: 1, desktop } });

beforeEach(() => {
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

describe("readFontManifest", () => {
  it("keeps a well-formed entry as it is", () => {
    const manifest = readFontManifest({ version: 3, fonts: [entry()] });
    expect(manifest).toEqual({ version: 3, fonts: [entry()] });
  });

  it.each<[string, Record<string, unknown>, Record<string, unknown>?]>([
    ["a family name with a quote", { cssFamily: 'Pen"; color: red' }],
    ["a family name with a semicolon", { cssFamily: "Pen;x" }],
    ["a family name with a backslash", { cssFamily: "Pen\\22" }],
    ["a family name with a comma", { cssFamily: "Pen, serif" }],
    ["an empty family name", { cssFamily: "" }],
    ["a font-size-adjust that is CSS", metrics({ fontSizeAdjust: "0.5; x: y", lineHeight: "1.4" })],
    ["a font-size-adjust of a keyword other than none", metrics({ fontSizeAdjust: "inherit", lineHeight: "1.4" })],
    ["a line height of 0", metrics({ fontSizeAdjust: "none", lineHeight: "0" })],
    ["a negative line height", metrics({ fontSizeAdjust: "none", lineHeight: "-1" })],
    ["a line height with a unit", metrics({ fontSizeAdjust: "none", lineHeight: "20px" })],
    ["no metrics", { metrics: undefined }],
    ["a weight of 0", {}, { weight: 0 }],
    ["a weight above 1000", {}, { weight: 1001 }],
    ["a weight range beyond 1000", {}, { weightRange: [400, 1200] }],
    ["a reversed weight range", {}, { weightRange: [700, 400] }],
    ["an upper-case digest", {}, { sha256: SHA.toUpperCase() }],
    ["a short digest", {}, { sha256: SHA.slice(2) }],
    ["a javascript: URL", {}, { url: "javascript:alert(1)" }],
    ["a data: URL", {}, { url: "data:font/ttf;base64,AAAA" }],
    ["a relative URL", {}, { url: "/public/halvoren/fonts/pen.ttf" }],
    ["a negative size", {}, { bytes: -1 }],
    ["no key", { key: undefined }],
  ])("drops an entry with %s", (_case, changes, file) => {
    const manifest = readFontManifest({ version: 1, fonts: [entry(changes, file), entry({ key: "good" })] });
    expect(manifest?.fonts.map((font) => font.key)).toEqual(["good"]);
  });

  it.each([
    ["only bad entries", { version: 1, fonts: [entry({ cssFamily: "x}" })] }],
    ["no fonts", { version: 1, fonts: [] }],
    ["fonts that are not a list", { version: 1, fonts: { default: entry() } }],
    ["not an object", "manifest"],
  ])("has nothing usable with %s", (_case, value) => {
    expect(readFontManifest(value)).toBeNull();
  });

  it("accepts numbers written as JSON numbers and a missing size", () => {
    const manifest = readFontManifest({
      version: 1,
      fonts: [entry(metrics({ fontSizeAdjust: 0.47, lineHeight: 1.6 }), { bytes: undefined, weightRange: undefined })],
    });
    expect(manifest?.fonts[0]?.metrics.desktop).toEqual({ fontSizeAdjust: "0.47", lineHeight: "1.6" });
    expect(manifest?.fonts[0]?.files[0]).toMatchObject({ bytes: 0 });
    expect(manifest?.fonts[0]?.files[0]?.weightRange).toBeUndefined();
  });

  it("reads the built-in manifest back unchanged", () => {
    expect(readFontManifest(JSON.parse(JSON.stringify(BUILTIN_FONT_MANIFEST)))).toEqual(BUILTIN_FONT_MANIFEST);
  });
});

describe("findFont", () => {
  const manifest = BUILTIN_FONT_MANIFEST;

  it.each([
    ["nanumPen", "nanumPen"],
    ["nanum_pen", "nanumPen"],
    ["gaegu", "gaegu"],
    ["unknown", "default"],
  ])("%s selects %s", (key, found) => {
    expect(findFont(manifest, key).key).toBe(found);
  });

  it("falls back to the built-in first entry when a manifest has no default", () => {
    const pen = manifest.fonts[1];
    expect(findFont({ version: 2, fonts: [pen] }, "unknown").key).toBe("default");
  });

  it.each([
    ["ko", "나눔손글씨 펜"],
    ["en", "Nanum Pen Script"],
    ["ja", "Nanum Pen Script"],
  ])("names the font in %s as %s", (lang, name) => {
    expect(fontDisplayName(findFont(manifest, "nanumPen"), lang)).toBe(name);
  });
});
