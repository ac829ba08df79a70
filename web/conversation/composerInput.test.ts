import { describe, expect, it } from "vitest";

import {
  COMPOSER_MAX_HEIGHT,
  composerFieldSize,
  expandEditorShortcutFor,
  isExpandEditorShortcut,
  isSendKey,
  type ComposerKey,
  type ShortcutKey,
} from "./composerInput";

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

describe("isExpandEditorShortcut", () => {
  const plain: ShortcutKey = { key: "e", ctrlKey: false, metaKey: false, shiftKey: false, altKey: false };
  it.each<[string, Partial<ShortcutKey>, boolean]>([
    ["Ctrl+E", { ctrlKey: true }, true],
    ["Cmd+E", { metaKey: true }, true],
    ["Ctrl+E with Caps Lock", { ctrlKey: true, key: "E" }, true],
    ["E alone", {}, false],
    ["Ctrl+Shift+E", { ctrlKey: true, shiftKey: true, key: "E" }, false],
    ["Ctrl+Alt+E", { ctrlKey: true, altKey: true }, false],
    ["Ctrl+F", { ctrlKey: true, key: "f" }, false],
  ])("%s -> %s", (_name, fields, opens) => {
    expect(isExpandEditorShortcut({ ...plain, ...fields })).toBe(opens);
  });

  it.each([
    ["Mozilla/5.0 (X11; Linux x86_64)", "Linux x86_64", "Ctrl+E"],
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)", "MacIntel", "⌘E"],
    ["Mozilla/5.0 (iPad; CPU OS 17_0)", "", "⌘E"],
    ["Mozilla/5.0 (Windows NT 10.0)", "Win32", "Ctrl+E"],
  ])("the shortcut's name under %s", (userAgent, platform, name) => {
    expect(expandEditorShortcutFor(userAgent, platform)).toBe(name);
  });
});
