import { describe, expect, it } from "vitest";
import { compareVersions } from "./compareVersions";

describe("compareVersions", () => {
  it.each([
    ["1.0.60", "1.0.60", 0],
    ["1.0.60", "1.0.60.0", 0],
    ["1.0.60", "1.0.60.1", -1],
    ["1.0.60.1", "1.0.60", 1],
    ["1.0.60", "1.0.61", -1],
    ["1.0.9", "1.0.10", -1],
    ["2.0", "1.9.99", 1],
    ["1.1", "1.0.60", 1],
  ])("%s against %s: %d", (a, b, expected) => {
    expect(Math.sign(compareVersions(a, b))).toBe(Math.sign(expected));
  });

  it("answers the first difference itself", () => {
    expect(compareVersions("1.0.60", "1.0.0")).toBe(60);
    expect(compareVersions("1.2.9", "1.5.0")).toBe(-3);
  });
});
