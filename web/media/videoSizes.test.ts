import { describe, expect, it } from "vitest";

import { convertedName, downscaledSize, evenSide, keepsConversion, outputFileName } from "./videoSizes";

describe("downscaledSize", () => {
  it.each([
    [1920, 1080, { width: 1280, height: 720, scaled: true }],
    [1080, 1920, { width: 720, height: 1280, scaled: true }],
    [1000, 750, { width: 960, height: 720, scaled: true }],
    // 1280 x 720 / 721 = 1278.2: both sides stay even.
    [1280, 721, { width: 1278, height: 720, scaled: true }],
    [3840, 2160, { width: 1280, height: 720, scaled: true }],
    // An extreme strip still keeps 2 px.
    [721, 100000, { width: 720, height: 99862, scaled: true }],
    // At or below 720 on the short side the size stays as it is.
    [1280, 720, { width: 1280, height: 720, scaled: false }],
    [640, 360, { width: 640, height: 360, scaled: false }],
    [0, 0, { width: 0, height: 0, scaled: false }],
  ])("%i x %i -> %j", (width, height, expected) => {
    expect(downscaledSize(width, height)).toEqual(expected);
  });

  it.each([
    [0.4, 2],
    [1, 2],
    [3, 4],
    [1278.2, 1278],
    [1279.1, 1280],
  ])("evenSide(%d) = %i", (value, expected) => {
    expect(evenSide(value)).toBe(expected);
  });
});

describe("convertedName", () => {
  it.each([
    ["clip.mov", "clip.mp4"],
    ["clip.MP4", "clip.mp4"],
    ["holiday.2024.webm", "holiday.2024.mp4"],
    ["noextension", "noextension.mp4"],
    [".hidden", ".hidden.mp4"],
  ])("%j -> %j", (name, expected) => {
    expect(convertedName(name)).toBe(expected);
  });
});

describe("keepsConversion (a scaled file must be smaller; a rewritten one is kept)", () => {
  it.each([
    [true, 999, 1000, true],
    [true, 1000, 1000, false],
    [true, 1500, 1000, false],
    [false, 1001, 1000, true],
    [false, 10, 1000, true],
  ])("scaled %s, output %i of source %i -> %s", (scaled, output, source, expected) => {
    expect(keepsConversion(scaled, output, source)).toBe(expected);
  });
});

describe("outputFileName", () => {
  it("is the time, six base-36 characters and .mp4", () => {
    const steps = [0, 0.5, 0.999, 0.1, 0.36, 0.72];
    let at = 0;
    expect(outputFileName(1_700_000_000_123, () => steps[at++] ?? 0)).toBe("1700000000123_0iz3cp.mp4");
    expect(outputFileName()).toMatch(/^\d+_[0-9a-z]{6}\.mp4$/);
  });
});
