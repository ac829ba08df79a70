import { describe, expect, it } from "vitest";

import { COMPOSER_MAX_HEIGHT, composerFieldSize, isSendKey, type ComposerKey } from "./composerInput";

const enter: ComposerKey = { key: "Enter", shiftKey: false, isComposing: false, keyCode: 13 };

describe("isSendKey", () => {
  it.each<[string, Partial<ComposerKey>, boolean, boolean]>([
    ["Enter", {}, false, true],
    ["Shift+Enter (a line break)", { shiftKey: true }, false, false],
    ["another key", { key: "a", keyCode: 65 }, false, false],
    ["Enter while the event says composing", { isComposing: true }, false, false],
    ["Enter while a composition runs", {}, true, false],
    ["the Enter that ended a composition (key code 229 only)", { keyCode: 229 }, false, false],
  ])("%s -> %s", (_name, fields, composing, sends) => {
    expect(isSendKey({ ...enter, ...fields }, composing)).toBe(sends);
  });
});

describe("composerFieldSize", () => {
  const metrics = { lineHeight: "20px", fontSize: "14px", paddingTop: "7px", paddingBottom: "7px" };
  it.each([
    ["one line", 34, { rows: 1, height: 34, scrolls: false }],
    ["an empty field under one line", 14, { rows: 1, height: 14, scrolls: false }],
    ["three lines", 74, { rows: 3, height: 74, scrolls: false }],
    ["ten lines stop at the maximum and scroll", 214, { rows: 10, height: COMPOSER_MAX_HEIGHT, scrolls: true }],
  ])("%s", (_name, contentHeight, size) => {
    expect(composerFieldSize({ ...metrics, contentHeight })).toEqual(size);
  });

  it("a line height of normal counts as 1.4 x the font size", () => {
    // 2 lines of 1.4 x 20 px = 56 px, plus the padding.
    expect(composerFieldSize({ ...metrics, lineHeight: "normal", fontSize: "20px", contentHeight: 70 }).rows).toBe(2);
  });
});
