// @vitest-environment happy-dom
import { beforeEach, describe, expect, it, vi } from "vitest";

import {
  authorFilterKey,
  BOARD_LIST_WIDTH_KEY,
  categoryFilterKey,
  draggedListWidth,
  mineOnlyKey,
  readStoredAuthorFilter,
  readStoredListWidth,
  readStoredScope,
  writeStoredAuthorFilter,
  writeStoredScope,
} from "./boardStored";

const BOARD = "b1";
const ME = "u-me";

beforeEach(() => localStorage.clear());

describe("stored category scope", () => {
  it.each([
    [null, { categoryId: null, uncategorized: false }],
    ["all", { categoryId: null, uncategorized: false }],
    ["uncategorized", { categoryId: null, uncategorized: true }],
    ["cat-7", { categoryId: "cat-7", uncategorized: false }],
  ])("%s reads as %j", (stored, scope) => {
    if (stored !== null) localStorage.setItem(categoryFilterKey(BOARD), stored);
    expect(readStoredScope(BOARD)).toEqual(scope);
  });

  it.each([
    [{ categoryId: null, uncategorized: false }, "all"],
    [{ categoryId: null, uncategorized: true }, "uncategorized"],
    // A chosen category wins over the flag.
    [{ categoryId: "cat-7", uncategorized: true }, "cat-7"],
  ])("%j is stored as %s", (scope, stored) => {
    writeStoredScope(BOARD, scope);
    expect(localStorage.getItem(categoryFilterKey(BOARD))).toBe(stored);
  });
});

describe("stored author filter", () => {
  it.each<[string, string | null, string | null, string[]]>([
    ["nothing stored", null, null, []],
    ["a stored filter", '{"authorIds":["u-2","u-3"]}', null, ["u-2", "u-3"]],
    ["the record merged over the empty one", '{"other":1}', null, []],
    ["corrupt JSON", "{authorIds:", null, []],
    ["a JSON list", '["u-2"]', null, []],
    ["JSON null", "null", null, []],
    ["ids of the wrong type", '{"authorIds":"u-2"}', null, []],
    ["ids mixed with numbers", '{"authorIds":["u-2",3]}', null, []],
    ["the older mine-only flag", null, "1", [ME]],
    ["the older flag off", null, "0", []],
    ["the new key over the older flag", '{"authorIds":[]}', "1", []],
  ])("%s", (_case, stored, mineOnly, authorIds) => {
    if (stored !== null) localStorage.setItem(authorFilterKey(BOARD), stored);
    if (mineOnly !== null) localStorage.setItem(mineOnlyKey(BOARD), mineOnly);
    expect(readStoredAuthorFilter(BOARD, ME)).toEqual({ authorIds });
  });

  it("writes the new key and never the older one", () => {
    localStorage.setItem(mineOnlyKey(BOARD), "1");
    writeStoredAuthorFilter(BOARD, { authorIds: ["u-2"] });
    expect(JSON.parse(localStorage.getItem(authorFilterKey(BOARD)) ?? "")).toEqual({ authorIds: ["u-2"] });
    expect(localStorage.getItem(mineOnlyKey(BOARD))).toBe("1");
  });

  it("ignores a storage that refuses writes", () => {
    const refuse = vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("QuotaExceededError");
    });
    expect(() => writeStoredAuthorFilter(BOARD, { authorIds: ["u-2"] })).not.toThrow();
    refuse.mockRestore();
  });
});

describe("list width", () => {
  it.each([
    [null, 320],
    ["", 320],
    ["abc", 320],
    ["219", 320],
    ["220", 220],
    ["500", 500],
    ["900", 900],
    ["901", 320],
  ])("stored %s reads as %d", (stored, width) => {
    if (stored !== null) localStorage.setItem(BOARD_LIST_WIDTH_KEY, stored);
    expect(readStoredListWidth()).toBe(width);
  });

  it.each([
    // start, moved, split width, result
    [320, -200, 1200, 220],
    [320, 100, 1200, 420],
    [320, 2000, 1200, 920],
    // A narrow split still lets the list reach 360.
    [320, 500, 500, 360],
  ])("from %d moved %d in a %d px split gives %d", (start, moved, split, width) => {
    expect(draggedListWidth(start, moved, split)).toBe(width);
  });
});
