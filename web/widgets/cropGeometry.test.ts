import { describe, expect, it } from "vitest";

import {
  clampOffset,
  coverScale,
  cropViewSide,
  imagePlacement,
  sourceSquare,
  wheelZoom,
  workingSize,
} from "./cropGeometry";

describe("workingSize", () => {
  it.each([
    { image: [4000, 3000], working: [2048, 1536] },
    { image: [3000, 4000], working: [1536, 2048] },
    { image: [5000, 5000], working: [2048, 2048] },
    { image: [1000, 500], working: [1000, 500] },
    { image: [2048, 2048], working: [2048, 2048] },
    { image: [4097, 3], working: [2048, 1] },
  ])("$image is worked on at $working", ({ image: [width, height], working }) => {
    const size = workingSize({ width, height });
    expect([size.width, size.height]).toEqual(working);
  });
});

describe("cropViewSide", () => {
  it.each([
    { window: [1000, 700], side: 420 },
    { window: [2560, 1440], side: 420 },
    { window: [1000, 500], side: 280 },
    { window: [400, 900], side: 320 },
    { window: [250, 300], side: 200 },
  ])("a $window window has a view of $side px", ({ window: [width, height], side }) => {
    expect(cropViewSide(width, height)).toBe(side);
  });
});

describe("clampOffset", () => {
  // A 400 x 300 picture in a 420 px view: cover scale 1.4, shown 560 x 420.
  const image = { width: 400, height: 300 };
  it.each([
    { name: "a landscape picture at zoom 1 moves only sideways", zoom: 1, offset: [30, 50], clamped: [30, 0] },
    { name: "sideways up to its edge", zoom: 1, offset: [100, -50], clamped: [70, 0] },
    { name: "the other edge", zoom: 1, offset: [-100, 0], clamped: [-70, 0] },
    { name: "zoomed in it moves both ways", zoom: 2, offset: [-400, 150], clamped: [-350, 150] },
    { name: "zoomed in up to both edges", zoom: 2, offset: [400, -300], clamped: [350, -210] },
  ])("$name", ({ zoom, offset: [x, y], clamped }) => {
    const moved = clampOffset({ x, y }, image, coverScale(image, 420) * zoom, 420);
    expect([moved.x, moved.y]).toEqual(clamped);
  });

  it("keeps a picture exactly as large as the view in place", () => {
    const square = { width: 420, height: 420 };
    expect(clampOffset({ x: 10, y: -10 }, square, coverScale(square, 420), 420)).toEqual({ x: 0, y: 0 });
  });
});

describe("wheelZoom", () => {
  it.each([
    { zoom: 1, deltaY: -100, next: 1.08 },
    { zoom: 2, deltaY: 100, next: 2 / 1.08 },
    { zoom: 1, deltaY: 100, next: 1 },
    { zoom: 1, deltaY: 0, next: 1 },
    { zoom: 4.9, deltaY: -1, next: 5 },
    { zoom: 5, deltaY: -1, next: 5 },
  ])("zoom $zoom with a delta of $deltaY gives $next", ({ zoom, deltaY, next }) => {
    expect(wheelZoom(zoom, deltaY)).toBeCloseTo(next, 12);
  });
});

describe("sourceSquare", () => {
  // The square of the working canvas that becomes the 800 x 800 output.
  it.each([
    { name: "centred at zoom 1", image: [400, 300], zoom: 1, offset: [0, 0], square: [50, 0, 300] },
    { name: "moved fully right shows the left edge", image: [400, 300], zoom: 1, offset: [70, 0], square: [0, 0, 300] },
    {
      name: "moved fully left shows the right edge",
      image: [400, 300],
      zoom: 1,
      offset: [-70, 0],
      square: [100, 0, 300],
    },
    { name: "zoom 2 halves the side", image: [400, 300], zoom: 2, offset: [0, 0], square: [125, 75, 150] },
    {
      name: "zoom 2 moved up shows the lower part",
      image: [400, 300],
      zoom: 2,
      offset: [0, -210],
      square: [125, 150, 150],
    },
    { name: "a portrait picture", image: [300, 400], zoom: 1, offset: [0, 70], square: [0, 0, 300] },
  ])("$name", ({ image: [width, height], zoom, offset: [x, y], square }) => {
    const cut = sourceSquare({ width, height }, 420, zoom, { x, y });
    expect([cut.x, cut.y, cut.side].map((n) => Math.round(n * 1e9) / 1e9)).toEqual(square);
  });

  it("cuts exactly what the view shows", () => {
    const image = { width: 2048, height: 1536 };
    const offset = { x: -123, y: 45 };
    const placed = imagePlacement(image, 420, 1.7, offset);
    const cut = sourceSquare(image, 420, 1.7, offset);
    const scale = placed.width / image.width;
    // The view's corners (0, 0) and (420, 420) in working-canvas pixels.
    expect((0 - placed.x) / scale).toBeCloseTo(cut.x, 9);
    expect((0 - placed.y) / scale).toBeCloseTo(cut.y, 9);
    expect((420 - placed.x) / scale).toBeCloseTo(cut.x + cut.side, 9);
  });
});
