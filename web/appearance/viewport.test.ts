import { describe, expect, it } from "vitest";

import { viewportHeightValue } from "./viewport";

describe("viewportHeightValue", () => {
  it.each([
    // WebKitGTK: 100vh already is the window under any zoom.
    { ratio: 1, value: "100vh" },
    { ratio: 1.0003, value: "100vh" },
    // Chromium: 100vh grows with the zoom.
    { ratio: 1.3, value: "calc(100vh / 1.3)" },
    { ratio: 1.29998, value: "calc(100vh / 1.3)" },
    { ratio: 0.9, value: "calc(100vh / 0.9)" },
    { ratio: 1.15, value: "calc(100vh / 1.15)" },
    // Nothing measurable (no layout yet): the plain viewport height.
    { ratio: 0, value: "100vh" },
    { ratio: Number.NaN, value: "100vh" },
  ])("a measured ratio of $ratio gives $value", ({ ratio, value }) => {
    expect(viewportHeightValue(ratio)).toBe(value);
  });
});
