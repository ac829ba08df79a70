import { describe, expect, it } from "vitest";

import {
  clampPan,
  draggedPan,
  keyTarget,
  panLimits,
  toZoomPoint,
  UNZOOMED,
  wheelTarget,
  zoomKey,
  zoomToward,
  zoomTransform,
  type PhotoGeometry,
  type Point,
  type ZoomKey,
  type ZoomState,
} from "./galleryZoom";

// A landscape photo (1800 x 1000) in an element 90 % of a 1000 x 800
// container: contained it shows 900 x 500, fitting the width.
const LANDSCAPE: PhotoGeometry = {
  container: { width: 1000, height: 800 },
  element: { width: 900, height: 800 },
  natural: { width: 1800, height: 1000 },
  rotation: 0,
};

const allowed = { actionsAllowed: true, photo: LANDSCAPE };

function pressKeys(keys: ZoomKey[], from: ZoomState = UNZOOMED): ZoomState {
  return keys.reduce((state, key) => zoomToward(state, keyTarget(state.scale, key), allowed) ?? state, from);
}

describe("keyboard steps", () => {
  it.each<[string, ZoomKey[], number]>([
    ["one step in", ["in"], 1.25],
    ["five steps in", ["in", "in", "in", "in", "in"], 3.0517578125],
    ["eight steps stop at 5", Array<ZoomKey>(8).fill("in"), 5],
    ["five in, then zero", ["in", "in", "in", "in", "in", "reset"], 1],
    ["one step out from 1 stays at 1", ["out"], 1],
    ["in then out snaps back to exactly 1", ["in", "out"], 1],
  ])("%s", (_name, keys, scale) => {
    expect(pressKeys(keys).scale).toBeCloseTo(scale, 10);
  });

  it("one step down from 1.25 lands exactly at rest, pan and all", () => {
    const zoomed = { scale: 1.25, pan: { x: 40, y: -20 } };
    expect(pressKeys(["out"], zoomed)).toEqual(UNZOOMED);
  });
});

describe("snapping at 1.01", () => {
  it.each<[string, ZoomState, number, boolean]>([
    ["a wheel turn up from 1.012 to about 1.007", { scale: 1.012, pan: { x: 3, y: 4 } }, -1, true],
    ["a wheel turn down from 1 to 1.005", UNZOOMED, 1, true],
    ["a wheel turn down from 1 to 1.015", UNZOOMED, 3, false],
  ])("%s snaps: %s", (_name, from, deltaY, snaps) => {
    const next = zoomToward(from, wheelTarget(from.scale, deltaY), allowed);
    if (snaps) expect(next).toEqual(UNZOOMED);
    else expect(next?.scale).toBeGreaterThan(1.01);
  });

  it("a large wheel turn up never goes below 1", () => {
    expect(zoomToward({ scale: 2, pan: { x: 5, y: 5 } }, wheelTarget(2, -400), allowed)).toEqual(UNZOOMED);
  });
});

describe("a photo that has not loaded", () => {
  it.each<[string, ZoomState, number, ZoomState | null]>([
    ["enlarging is ignored", UNZOOMED, 3, null],
    ["going back to 1 still works", { scale: 2, pan: { x: 10, y: 0 } }, 1, UNZOOMED],
  ])("%s", (_name, from, target, expected) => {
    expect(zoomToward(from, target, { actionsAllowed: false, photo: LANDSCAPE })).toEqual(expected);
  });
});

describe("anchored zoom", () => {
  // The picture point under the anchor, in unscaled picture pixels from its centre.
  const pictureAt = (anchor: Point, state: ZoomState): Point => ({
    x: (anchor.x - state.pan.x) / state.scale,
    y: (anchor.y - state.pan.y) / state.scale,
  });

  it.each<[string, ZoomState, number, Point]>([
    ["from rest to 2 at the right", UNZOOMED, 2, { x: 100, y: 50 }],
    ["from 2 to 3 with a pan", { scale: 2, pan: { x: -60, y: 30 } }, 3, { x: -120, y: 80 }],
    ["from 3 back to 1.5", { scale: 3, pan: { x: 200, y: -100 } }, 1.5, { x: 40, y: -10 }],
  ])("%s keeps the picture point under the anchor", (_name, from, target, anchor) => {
    // No photo size: no clamp gets in the way of the arithmetic.
    const next = zoomToward(from, target, { anchor, actionsAllowed: true, photo: null });
    expect(next?.scale).toBe(target);
    const before = pictureAt(anchor, from);
    const after = pictureAt(anchor, next ?? UNZOOMED);
    expect(after.x).toBeCloseTo(before.x, 9);
    expect(after.y).toBeCloseTo(before.y, 9);
  });

  it("without an anchor zooms about the centre", () => {
    expect(zoomToward({ scale: 2, pan: { x: 100, y: 40 } }, 4, { actionsAllowed: true, photo: null })).toEqual({
      scale: 4,
      pan: { x: 200, y: 80 },
    });
  });

  it("double click to 3 at an anchor near the edge stays inside the photo", () => {
    // Unclamped the pan would be -2 x 480 = -960; at 3x the photo may go 850 to the side.
    const next = zoomToward(UNZOOMED, 3, { anchor: { x: 480, y: 0 }, ...allowed });
    expect(next).toEqual({ scale: 3, pan: { x: -850, y: 0 } });
  });
});

describe("pan clamp", () => {
  it("at 3x a photo fitting the width stops with its right edge on the container's", () => {
    const limits = panLimits(3, LANDSCAPE);
    const pan = clampPan({ x: -10_000, y: 0 }, limits);
    const photoRight = LANDSCAPE.container.width / 2 + pan.x + (3 * 900) / 2;
    expect(photoRight).toBe(LANDSCAPE.container.width);
  });

  it.each<[string, number, number, Point]>([
    ["upright", 0, 3, { x: 850, y: 350 }],
    ["turned right", 90, 3, { x: 250, y: 950 }],
    ["turned left", -90, 3, { x: 250, y: 950 }],
    ["upside down", 180, 3, { x: 850, y: 350 }],
    ["turned left three times", 270, 3, { x: 250, y: 950 }],
    ["turned round and right again", 450, 3, { x: 250, y: 950 }],
    ["smaller than the container", 0, 1.05, { x: 0, y: 0 }],
  ])("%s (%s degrees at %sx)", (_name, rotation, scale, limits) => {
    expect(panLimits(scale, { ...LANDSCAPE, rotation })).toEqual(limits);
  });

  it.each<[string, PhotoGeometry, Point | null]>([
    ["an element without size leaves the pan as asked", { ...LANDSCAPE, element: { width: 0, height: 0 } }, null],
    [
      "an unknown natural size takes the element's box",
      { ...LANDSCAPE, natural: { width: 0, height: 0 } },
      { x: 850, y: 800 },
    ],
  ])("%s", (_name, photo, limits) => {
    expect(panLimits(3, photo)).toEqual(limits);
  });

  it("a photo that cannot move sideways has its pan set to zero, not minus zero", () => {
    expect(Object.is(clampPan({ x: -30, y: 0 }, { x: 0, y: 0 }).x, 0)).toBe(true);
  });
});

describe("pointer positions", () => {
  // WebKitGTK under body zoom: the box in the zoomed page's CSS pixels
  // (carrying the pan's translation), the pointer in window pixels.
  it.each<[string, number, Point, Point, Point]>([
    ["at font scale 1, the centre", 1, { x: 500, y: 400 }, { x: 0, y: 0 }, { x: 0, y: 0 }],
    ["at font scale 1, right and up", 1, { x: 700, y: 300 }, { x: 0, y: 0 }, { x: 200, y: -100 }],
    ["at font scale 1.3", 1.3, { x: 910, y: 390 }, { x: 0, y: 0 }, { x: 200, y: -100 }],
    ["at font scale 1.3 with a pan", 1.3, { x: 910, y: 390 }, { x: -50, y: 20 }, { x: 200, y: -100 }],
  ])("%s", (_name, pageZoom, pointer, pan, expected) => {
    const box = { left: pan.x, top: pan.y, width: 1000, height: 800 };
    const point = toZoomPoint(box, pointer, pan, pageZoom);
    expect(point.x).toBeCloseTo(expected.x, 9);
    expect(point.y).toBeCloseTo(expected.y, 9);
  });

  it.each([1, 1.3])("a drag at font scale %s moves the photo as far as the pointer went on screen", (pageZoom) => {
    const pan = draggedPan({ x: 10, y: 10 }, { x: 100, y: 100 }, { x: 230, y: 35 }, pageZoom);
    expect(pan.x * pageZoom).toBeCloseTo(10 * pageZoom + 130, 9);
    expect(pan.y * pageZoom).toBeCloseTo(10 * pageZoom - 65, 9);
  });
});

describe("zoom keys", () => {
  const press = (key: string, code: string, mods: { ctrl?: boolean; meta?: boolean; alt?: boolean } = {}) => ({
    key,
    code,
    ctrlKey: mods.ctrl ?? false,
    metaKey: mods.meta ?? false,
    altKey: mods.alt ?? false,
  });

  it.each<[string, ReturnType<typeof press>, ZoomKey | null]>([
    ["Ctrl + plus", press("+", "Equal", { ctrl: true }), "in"],
    ["Ctrl + equals", press("=", "Equal", { ctrl: true }), "in"],
    ["Cmd + equals", press("=", "Equal", { meta: true }), "in"],
    ["Ctrl + keypad plus", press("+", "NumpadAdd", { ctrl: true }), "in"],
    ["Ctrl + minus", press("-", "Minus", { ctrl: true }), "out"],
    ["Ctrl + underscore", press("_", "Minus", { ctrl: true }), "out"],
    ["Ctrl + keypad minus", press("-", "NumpadSubtract", { ctrl: true }), "out"],
    ["Ctrl + zero", press("0", "Digit0", { ctrl: true }), "reset"],
    ["Ctrl + keypad zero without Num Lock", press("Insert", "Numpad0", { ctrl: true }), "reset"],
    ["plus alone", press("+", "Equal"), null],
    ["Ctrl + Alt + plus", press("+", "Equal", { ctrl: true, alt: true }), null],
    ["Ctrl + another key", press("s", "KeyS", { ctrl: true }), null],
  ])("%s", (_name, event, key) => {
    expect(zoomKey(event)).toBe(key);
  });
});

describe("the container's transform", () => {
  it.each<[ZoomState, string]>([
    [UNZOOMED, ""],
    [{ scale: 1.01, pan: { x: 0, y: 0 } }, ""],
    [{ scale: 2.5, pan: { x: -12.5, y: 30 } }, "translate(-12.5px, 30px) scale(2.5)"],
  ])("%o gives %j", (state, transform) => {
    expect(zoomTransform(state)).toBe(transform);
  });
});
