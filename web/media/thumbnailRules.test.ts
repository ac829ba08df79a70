import { describe, expect, it } from "vitest";

import { darknessScore, thumbnailSeekPoints, thumbnailSize } from "./thumbnailRules";

describe("thumbnailSeekPoints", () => {
  it.each([
    // 10, 25, 50, 75 %, then 1 s.
    [3, [0.3, 0.75, 1.5, 2.25, 1]],
    // 1 s lies past the end: it is clamped to 0.05 s before it.
    [0.5, [0.05, 0.125, 0.25, 0.375, 0.45]],
    // 10 s: 1 s repeats the 10 % point and is dropped.
    [10, [1, 2.5, 5, 7.5]],
    // Unknown duration.
    [0, [0, 1]],
    [Number.NaN, [0, 1]],
    [Number.POSITIVE_INFINITY, [0, 1]],
  ])("a clip of %d s tries %j", (duration, expected) => {
    const points = thumbnailSeekPoints(duration);
    expect(points).toHaveLength(expected.length);
    points.forEach((point, i) => expect(point).toBeCloseTo(expected[i] ?? -1, 9));
  });

  it("a clip of 0.04 s tries only its start", () => {
    expect(thumbnailSeekPoints(0.04)).toEqual([0]);
  });
});

function frame(width: number, height: number, pixel: (index: number) => [number, number, number]): Uint8ClampedArray {
  const data = new Uint8ClampedArray(width * height * 4);
  for (let i = 0; i < width * height; i += 1) {
    const [r, g, b] = pixel(i);
    data.set([r, g, b, 255], i * 4);
  }
  return data;
}

describe("darknessScore", () => {
  it.each([
    ["black", frame(100, 100, () => [0, 0, 0]), 0],
    ["flat grey", frame(100, 100, () => [90, 100, 110]), 100],
    // Samples every 4th pixel of 100 x 100: columns alternate black and white every 4 pixels.
    [
      "black and white stripes",
      frame(100, 100, (i) => (Math.floor(i / 4) % 2 === 0 ? [0, 0, 0] : [255, 255, 255])),
      382.5,
    ],
    // A bright pixel between the samples is not seen.
    ["one bright pixel off the grid", frame(100, 100, (i) => (i === 1 ? [255, 255, 255] : [0, 0, 0])), 0],
    ["no pixels", new Uint8ClampedArray(0), 0],
  ])("%s scores %d", (_, data, expected) => {
    expect(darknessScore(data, data.length === 0 ? 0 : 100, data.length === 0 ? 0 : 100)).toBeCloseTo(expected, 6);
  });

  it("samples about 5,000 pixels of a large frame", () => {
    // 1920 x 1080: every 414th pixel. A frame lit only on that grid scores as bright as a white one.
    const data = frame(1920, 1080, (i) => (i % 414 === 0 ? [255, 255, 255] : [0, 0, 0]));
    expect(darknessScore(data, 1920, 1080)).toBe(255);
  });

  it("a dark frame with a little detail passes the threshold of 40 where its mean alone would not", () => {
    const data = frame(100, 100, (i) => (Math.floor(i / 4) % 4 === 0 ? [60, 60, 60] : [10, 10, 10]));
    expect(darknessScore(data, 100, 100)).toBeGreaterThan(40);
  });
});

describe("thumbnailSize", () => {
  it.each([
    [1920, 1080, 480, 270],
    [1080, 1920, 270, 480],
    [480, 300, 480, 300],
    [200, 100, 200, 100],
    [4000, 1, 480, 1],
  ])("%i x %i is drawn at %i x %i", (width, height, w, h) => {
    expect(thumbnailSize(width, height)).toEqual({ width: w, height: h });
  });
});
