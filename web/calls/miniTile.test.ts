import { describe, expect, it } from "vitest";

import { clampTilePosition, cornerPosition, isDrag, snapCorner, type Corner } from "./miniTile";

const WINDOW = { width: 1000, height: 700 };

describe("the minimised tile's place", () => {
  it.each<[Corner, { x: number; y: number }]>([
    ["tl", { x: 16, y: 16 }],
    ["tr", { x: 804, y: 16 }],
    ["bl", { x: 16, y: 444 }],
    ["br", { x: 804, y: 444 }],
  ])("corner %s is at %o", (corner, point) => {
    expect(cornerPosition(corner, WINDOW)).toEqual(point);
  });

  it.each([
    ["inside", { x: 300, y: 200 }, WINDOW, { x: 300, y: 200 }],
    ["past the top left margins", { x: -50, y: 3 }, WINDOW, { x: 16, y: 16 }],
    ["past the far margins", { x: 990, y: 690 }, WINDOW, { x: 804, y: 444 }],
    ["a window too narrow for both margins", { x: -50, y: 900 }, { width: 200, height: 700 }, { x: -50, y: 444 }],
    ["a window too low for both margins", { x: 900, y: -20 }, { width: 1000, height: 260 }, { x: 804, y: -20 }],
  ])("a drag %s is kept at %o", (_name, position, window, expected) => {
    expect(clampTilePosition(position, window)).toEqual(expected);
  });

  it.each<[string, { x: number; y: number }, Corner]>([
    ["upper left", { x: 100, y: 50 }, "tl"],
    ["upper right", { x: 600, y: 50 }, "tr"],
    ["lower left", { x: 100, y: 300 }, "bl"],
    ["lower right", { x: 500, y: 300 }, "br"],
    // The centre decides: a tile whose left edge is left of the middle but
    // whose centre is not belongs to the right.
    ["centre just right of the middle", { x: 411, y: 100 }, "tr"],
    ["centre just below the middle", { x: 100, y: 231 }, "bl"],
  ])("a tile dropped in the %s quarter snaps to %s", (_name, position, corner) => {
    expect(snapCorner(position, WINDOW)).toBe(corner);
  });

  it.each([
    [{ x: 3, y: -3 }, false],
    [{ x: 0, y: 0 }, false],
    [{ x: 4, y: 0 }, true],
    [{ x: 0, y: -4 }, true],
  ])("a press moved by %o is a drag: %s", (moved, drag) => {
    expect(isDrag(moved)).toBe(drag);
  });
});
