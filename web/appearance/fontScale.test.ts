// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from "vitest";

import { currentZoom, FONT_SCALE_KEY, getFontScale, setFontScale, snapFontScale } from "./fontScale";

describe("snapFontScale", () => {
  it.each([
    [1.1, 1.15],
    [1.05, 1],
    [2, 1.3],
    [0.1, 0.9],
    [1.15, 1.15],
    // Exact ties as doubles compare: the smaller step.
    [0.975, 0.95],
    [1.075, 1],
    // Halfway in decimals but not as doubles: the nearer step wins.
    [0.925, 0.95],
    [1.225, 1.3],
    [Infinity, 1.3],
    [Number.NaN, 1],
  ])("%s snaps to %s", (x, step) => {
    expect(snapFontScale(x)).toBe(step);
  });
});

describe("getFontScale", () => {
  it.each<[string | null, number]>([
    [null, 1],
    ["", 1],
    ["abc", 1],
    ["0", 1],
    ["-1.3", 1],
    ["Infinity", 1],
    ["1.3abc", 1],
    ["1.3", 1.3],
    [" 0.95 ", 0.95],
    ["1.1", 1.15],
    ["9", 1.3],
  ])("stored %j gives %s", (stored, scale) => {
    expect(getFontScale(stored)).toBe(scale);
  });
});

describe("setFontScale", () => {
  afterEach(() => {
    localStorage.clear();
    document.body.removeAttribute("style");
    document.documentElement.removeAttribute("style");
  });

  it("stores and applies the step nearest to a server value", () => {
    setFontScale(1.1);
    expect(localStorage.getItem(FONT_SCALE_KEY)).toBe("1.15");
    expect(document.body.style.getPropertyValue("zoom")).toBe("1.15");
    expect(document.documentElement.style.getPropertyValue("--app-zoom")).toBe("1.15");
    expect(currentZoom()).toBe(1.15);
    expect(getFontScale()).toBe(1.15);
  });

  it("currentZoom is 1 while the body has no zoom", () => {
    expect(currentZoom()).toBe(1);
  });
});
