// The list texts of the media browser: sizes (whole KB below a megabyte),
// track times and joined details.
import { describe, expect, it } from "vitest";

import { browserDateText, browserSizeText, formatTrackTime, joinDetails } from "./mediaBrowserText";

describe("browserSizeText", () => {
  it.each([
    [undefined, ""],
    [0, ""],
    [-5, ""],
    [Number.NaN, ""],
    [512, "512 B"],
    [1023, "1023 B"],
    [1024, "1 KB"],
    [1536, "2 KB"],
    [1_048_575, "1024 KB"],
    [1_048_576, "1.0 MB"],
    [3_000_000, "2.9 MB"],
  ])("%s bytes -> %j", (bytes, expected) => {
    expect(browserSizeText(bytes)).toBe(expected);
  });
});

describe("formatTrackTime", () => {
  it.each([
    [0, "0:00"],
    [7.9, "0:07"],
    [125, "2:05"],
    [754, "12:34"],
    [Number.NaN, "0:00"],
    [Number.POSITIVE_INFINITY, "0:00"],
  ])("%s s -> %j", (seconds, expected) => {
    expect(formatTrackTime(seconds)).toBe(expected);
  });
});

describe("browserDateText and joinDetails", () => {
  it("leaves out unreadable dates and empty parts", () => {
    expect([browserDateText(""), browserDateText("not a time")]).toEqual(["", ""]);
    expect(browserDateText("2025-03-14T10:00:00.000Z")).toBe(new Date("2025-03-14T10:00:00.000Z").toLocaleDateString());
    expect(joinDetails(["", "2 KB", undefined, "Ann"])).toBe("2 KB · Ann");
  });
});
