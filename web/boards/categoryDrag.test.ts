import { describe, expect, it } from "vitest";

import { dropTarget, isDragStart, movedList, rowPitch, rowShift } from "./categoryDrag";

describe("isDragStart", () => {
  it.each([
    { moved: 4, drag: false },
    { moved: -4.9, drag: false },
    { moved: 5, drag: true },
    { moved: -5, drag: true },
  ])("a move of $moved px starts a drag: $drag", ({ moved, drag }) => {
    expect(isDragStart(100, 100 + moved)).toBe(drag);
  });
});

describe("rowPitch", () => {
  it.each([
    { case: "the first two rows' distance", tops: [100, 152, 204], height: 44, pitch: 52 },
    { case: "a lone row's height plus the gap", tops: [100], height: 44, pitch: 52 },
    { case: "a lone row that cannot be measured", tops: [100], height: 0, pitch: 64 },
    { case: "no row measured at all", tops: [], height: null, pitch: 64 },
  ])("$case", ({ tops, height, pitch }) => {
    expect(rowPitch(tops, height)).toBe(pitch);
  });
});

describe("dropTarget", () => {
  // Five rows 50 px apart: middles at 125, 175, 225, 275, 325.
  const tops = [100, 150, 200, 250, 300];
  it.each([
    { pointer: 60, target: 0 },
    { pointer: 124, target: 0 },
    { pointer: 125, target: 1 },
    { pointer: 226, target: 3 },
    { pointer: 324, target: 4 },
    { pointer: 900, target: 4 },
  ])("a pointer at $pointer lands on row $target", ({ pointer, target }) => {
    expect(dropTarget(tops, 50, pointer)).toBe(target);
  });
});

describe("rowShift", () => {
  const shifts = (source: number, target: number) => [0, 1, 2, 3, 4].map((i) => rowShift(i, source, target, 50));
  it.each([
    { case: "dragging down lifts the rows passed", source: 1, target: 3, shifts: [0, 0, -50, -50, 0] },
    { case: "dragging up lowers the rows passed", source: 3, target: 0, shifts: [50, 50, 50, 0, 0] },
    { case: "nothing moves over the own place", source: 2, target: 2, shifts: [0, 0, 0, 0, 0] },
  ])("$case", ({ source, target, shifts: expected }) => {
    expect(shifts(source, target)).toEqual(expected);
  });
});

describe("movedList", () => {
  const five = ["a", "b", "c", "d", "e"];
  it.each([
    { from: 2, to: 0, list: ["c", "a", "b", "d", "e"] },
    { from: 0, to: 4, list: ["b", "c", "d", "e", "a"] },
    { from: 3, to: 2, list: ["a", "b", "d", "c", "e"] },
  ])("moves $from to $to", ({ from, to, list }) => {
    expect(movedList(five, from, to)).toEqual(list);
    expect(five).toEqual(["a", "b", "c", "d", "e"]);
  });

  it.each([
    { case: "onto itself", from: 1, to: 1 },
    { case: "above the first", from: 0, to: -1 },
    { case: "below the last", from: 4, to: 5 },
    { case: "from outside", from: 7, to: 0 },
  ])("does nothing $case", ({ from, to }) => {
    expect(movedList(five, from, to)).toBeNull();
  });
});
