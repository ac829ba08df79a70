import { describe, expect, it } from "vitest";

import {
  anchoredScrollTop,
  captureAnchor,
  fixedLayout,
  measuredLayout,
  rowsAddedAbove,
  scrollTopForIndex,
  TopsBuffers,
  visibleRange,
  type RowLayout,
  type ScrollAlign,
} from "./windowing";

const keysOf = (count: number, prefix = "r") => Array.from({ length: count }, (_, i) => `${prefix}${i}`);

function indexFinder(keys: readonly string[]): (key: string) => number {
  return (key) => keys.indexOf(key);
}

// Rows 0..4 of heights 10, 20, 30, 40, 50: tops 0, 10, 30, 60, 100; total 150.
const VARIABLE_KEYS = keysOf(5);
const VARIABLE = measuredLayout(VARIABLE_KEYS, new Map(VARIABLE_KEYS.map((key, i) => [key, (i + 1) * 10])), 999);

describe("row positions", () => {
  it.each<[string, RowLayout, number[], number]>([
    ["fixed", fixedLayout(4, 25), [0, 25, 50, 75], 100],
    ["measured", VARIABLE, [0, 10, 30, 60, 100], 150],
    ["unmeasured rows take the estimate", measuredLayout(keysOf(3), new Map([["r1", 5]]), 40), [0, 40, 45], 85],
    ["empty", measuredLayout([], new Map(), 40), [], 0],
  ])("%s", (_, layout, tops, total) => {
    expect(Array.from({ length: layout.count }, (_, i) => layout.top(i))).toEqual(tops);
    expect(layout.total).toBe(total);
  });

  it.each<[string, RowLayout, number, number]>([
    ["fixed, inside a row", fixedLayout(4, 25), 30, 1],
    ["fixed, on a boundary", fixedLayout(4, 25), 50, 2],
    ["fixed, past the end", fixedLayout(4, 25), 1000, 3],
    ["fixed, above the start", fixedLayout(4, 25), -5, 0],
    ["measured, on a boundary", VARIABLE, 60, 3],
    ["measured, just before one", VARIABLE, 59.9, 2],
    ["measured, past the end", VARIABLE, 151, 4],
    ["empty", fixedLayout(0, 25), 10, -1],
  ])("indexAt: %s", (_, layout, y, index) => {
    expect(layout.indexAt(y)).toBe(index);
  });

  it("lays rows out in a reused buffer, never in the one of the layout on screen", () => {
    const buffers = new TopsBuffers();
    const sizes = new Map(VARIABLE_KEYS.map((key, i) => [key, (i + 1) * 10]));
    const first = buffers.take(6);
    const shown = measuredLayout(VARIABLE_KEYS, sizes, 999, first);
    buffers.commit(first);
    expect([shown.total, shown.indexAt(60), shown.height(4)]).toEqual([150, 3, 50]);

    const second = buffers.take(6);
    expect(second).not.toBe(first);
    const next = measuredLayout(keysOf(2), new Map(), 7, second);
    expect([next.total, shown.total, shown.top(4)]).toEqual([14, 150, 100]);
    // Until it is committed, the next take may write over it again; the one on screen stays.
    expect(buffers.take(3)).toBe(second);
    buffers.commit(second);
    expect(buffers.take(200).length).toBeGreaterThanOrEqual(200);
    expect(next.top(1)).toBe(7);
  });

  it("puts zero-height rows at one offset without losing the rows after them", () => {
    const keys = keysOf(4);
    const layout = measuredLayout(
      keys,
      new Map([
        ["r1", 0],
        ["r2", 0],
      ]),
      10,
    );
    expect([0, 1, 2, 3].map((i) => layout.top(i))).toEqual([0, 10, 10, 10]);
    expect(layout.indexAt(15)).toBe(3);
  });
});

describe("visibleRange", () => {
  it.each<[string, RowLayout, number, number, number, { start: number; end: number }]>([
    ["fixed, at the top", fixedLayout(10_000, 68), 0, 680, 0, { start: 0, end: 10 }],
    ["fixed, a partly shown row at each edge", fixedLayout(10_000, 68), 34, 680, 0, { start: 0, end: 11 }],
    ["fixed, overscan on both sides", fixedLayout(10_000, 68), 6800, 680, 3, { start: 97, end: 113 }],
    [
      "fixed, overscan cut at the end",
      fixedLayout(10_000, 68),
      10_000 * 68 - 680,
      680,
      3,
      { start: 9987, end: 10_000 },
    ],
    ["fixed, scrolled past the end (clamped)", fixedLayout(100, 10), 5000, 100, 0, { start: 90, end: 100 }],
    ["fewer rows than the viewport holds", fixedLayout(3, 68), 0, 680, 4, { start: 0, end: 3 }],
    ["measured, a row ending at the bottom edge", VARIABLE, 10, 50, 0, { start: 1, end: 3 }],
    ["measured, the edge inside a row", VARIABLE, 10, 51, 0, { start: 1, end: 4 }],
    ["viewport not yet measured: the first row", fixedLayout(50, 10), 0, 0, 2, { start: 0, end: 3 }],
    ["empty", fixedLayout(0, 10), 0, 500, 5, { start: 0, end: 0 }],
  ])("%s", (_, layout, scrollTop, viewport, overscan, range) => {
    expect(visibleRange(layout, scrollTop, viewport, overscan)).toEqual(range);
  });
});

describe("scrollTopForIndex", () => {
  const list = fixedLayout(100, 10); // total 1000
  it.each<[string, number, ScrollAlign, number, number]>([
    ["start", 40, "start", 0, 400],
    ["end", 40, "end", 0, 360],
    ["center", 40, "center", 0, 380],
    ["auto, already in view: no movement", 42, "auto", 400, 400],
    ["auto, below the view: to its bottom", 60, "auto", 400, 560],
    ["auto, above the view: to its top", 10, "auto", 400, 100],
    ["auto, partly hidden at the top", 39, "auto", 395, 390],
    ["start of a late row is limited by the end", 99, "start", 0, 950],
    ["end of the first row is limited by the start", 0, "end", 500, 0],
    ["an index past the end means the last row", 5000, "start", 0, 950],
    ["a negative index means the first row", -3, "end", 500, 0],
    ["a fractional index means its row", 40.7, "start", 0, 400],
  ])("%s", (_, index, align, current, expected) => {
    expect(scrollTopForIndex(list, index, 50, current, align)).toBe(expected);
  });

  it("shows the top of a row taller than the viewport", () => {
    const layout = measuredLayout(["a", "b"], new Map([["b", 300]]), 100);
    expect(scrollTopForIndex(layout, 1, 200, 0, "auto")).toBe(100);
  });

  it("is 0 for an empty list", () => {
    expect(scrollTopForIndex(fixedLayout(0, 10), 3, 50, 20, "center")).toBe(0);
  });
});

describe("anchoring", () => {
  const VIEW = 100;

  function corrected(
    before: RowLayout,
    beforeKeys: string[],
    scrollTop: number,
    after: RowLayout,
    afterKeys: string[],
    anchorAtTop = false,
  ): number | null {
    const anchor = captureAnchor(before, (i) => beforeKeys[i], scrollTop, VIEW, anchorAtTop);
    return anchor === null ? null : anchoredScrollTop(after, anchor, indexFinder(afterKeys), VIEW);
  }

  it.each<[string, number, number | null]>([
    // 1,000 fixed rows of 20 px, scrolled to 2,010 (row r100 is 10 px past the top).
    ["rows prepended move the offset by their height", 2010, 2010 + 3 * 20],
    ["at the very top the list stays at the top", 0, null],
  ])("fixed heights: %s", (_, scrollTop, expected) => {
    const keys = keysOf(1000);
    const grown = [...keysOf(3, "new"), ...keys];
    expect(corrected(fixedLayout(1000, 20), keys, scrollTop, fixedLayout(1003, 20), grown)).toBe(expected);
  });

  it("keeps the rows in place at the top when asked to (older history loaded above)", () => {
    const keys = keysOf(50);
    const grown = [...keysOf(10, "old"), ...keys];
    expect(corrected(fixedLayout(50, 20), keys, 0, fixedLayout(60, 20), grown, true)).toBe(200);
  });

  it("holds the view when rows above it are measured at other than the estimate", () => {
    const keys = keysOf(100);
    const estimated = measuredLayout(keys, new Map(), 50);
    // Rows 0-9 turn out 80 px tall: 300 px more above row 20, which was at the top.
    const measured = measuredLayout(keys, new Map(keysOf(10).map((key) => [key, 80])), 50);
    expect(corrected(estimated, keys, 1000, measured, keys)).toBe(1300);
  });

  it("does not move when only rows below the top edge change height", () => {
    const keys = keysOf(100);
    const before = measuredLayout(keys, new Map(), 50);
    const after = measuredLayout(
      keys,
      new Map([
        ["r21", 200],
        ["r60", 10],
      ]),
      50,
    );
    expect(corrected(before, keys, 1000, after, keys)).toBe(1000);
  });

  it("follows the top row when the list is re-sorted", () => {
    const keys = keysOf(100);
    // The last row moves to the top: r30, at the top edge, is one row further down.
    const resorted = [keys[99], ...keys.slice(0, 99)];
    expect(corrected(fixedLayout(100, 20), keys, 600, fixedLayout(100, 20), resorted)).toBe(620);
  });

  it("falls back to the next row in view when the top row is removed", () => {
    const keys = keysOf(100);
    const without = keys.filter((key) => key !== "r30" && key !== "r0");
    // r31 was 15 px below the top edge (offset 605 - 620); it is now at index 29.
    expect(corrected(fixedLayout(100, 20), keys, 605, fixedLayout(98, 20), without)).toBe(29 * 20 - 15);
  });

  it("leaves the view alone when none of the rows in view survives", () => {
    const keys = keysOf(100);
    const replaced = keysOf(100, "other");
    expect(corrected(fixedLayout(100, 20), keys, 600, fixedLayout(100, 20), replaced)).toBeNull();
  });

  it("keeps the offset reachable when the list got shorter", () => {
    const keys = keysOf(100);
    const shorter = keys.slice(85);
    // r90 at the top (offset 1800) would be at 100 in the shorter list, past its end (300 - 100 = 200 is the most).
    expect(corrected(fixedLayout(100, 20), keys, 1800, fixedLayout(15, 20), shorter)).toBe(100);
    const fewer = keys.slice(95);
    expect(corrected(fixedLayout(100, 20), keys, 1900, fixedLayout(5, 20), fewer)).toBe(0);
  });

  it("has nothing to hold in an empty list", () => {
    expect(captureAnchor(fixedLayout(0, 20), () => "", 100, VIEW, true)).toBeNull();
  });
});

describe("rowsAddedAbove", () => {
  it.each<[string, string[], string[], boolean]>([
    ["a page above the first row", ["a", "b"], ["y", "z", "a", "b"], true],
    ["a row after the last", ["a", "b"], ["a", "b", "c"], false],
    ["the first row removed, rows added below", ["a", "b"], ["b", "c", "d"], false],
    ["a list replaced as a whole", ["a", "b"], ["x", "y", "z"], false],
    ["the first rows of an empty list", [], ["a"], false],
  ])("%s", (_, previous, keys, expected) => {
    expect(rowsAddedAbove(previous, keys)).toBe(expected);
  });
});
