// @vitest-environment happy-dom
/**
 * The overlay on a dragged element: nothing at rest, a ring that never
 * shows less than a sliver, the caption or (compact) the percentage beside
 * the ring, and the notice pill.
 */
import { beforeAll, describe, expect, it } from "vitest";

import { initTranslator } from "../appearance/i18n";
import { cleanup, render } from "../widgets/testing/render";
import { DragOutOverlay } from "./DragOutOverlay";

beforeAll(async () => {
  await initTranslator("en");
});

function shown(props: Parameters<typeof DragOutOverlay>[0]) {
  cleanup();
  const { container } = render(<DragOutOverlay {...props} />);
  const fill = container.querySelector(".drag-out-ring-fill");
  const [filled, circumference] = (fill?.getAttribute("stroke-dasharray") ?? "0 1").split(" ").map(Number);
  return {
    overlay: container.querySelector(".drag-out-overlay")?.className ?? null,
    size: container.querySelector(".drag-out-ring")?.getAttribute("width") ?? null,
    fill: Math.round(((filled ?? 0) / (circumference ?? 1)) * 100),
    percent: container.querySelector(".drag-out-percent")?.textContent ?? null,
    caption: container.querySelector(".drag-out-caption")?.textContent ?? null,
    notice: container.querySelector(".drag-out-notice")?.className ?? null,
  };
}

describe("DragOutOverlay", () => {
  it("is nothing without progress or notice", () => {
    expect(shown({ progress: null, notice: null }).overlay).toBeNull();
  });

  it.each([
    [0, false, { size: "46", fill: 3, percent: "0%", caption: "Downloading" }],
    [0.5, false, { size: "46", fill: 50, percent: "50%", caption: "Downloading" }],
    [0.996, true, { size: "26", fill: 100, percent: "100%", caption: null }],
  ])("progress %d (compact %s) draws %j", (progress, compact, expected) => {
    expect(shown({ progress, notice: null, compact })).toMatchObject(expected);
  });

  it.each([
    ["ready", "drag-out-notice"],
    ["failed", "drag-out-notice failed"],
  ] as const)("the %s notice is a pill of class %s", (notice, className) => {
    expect(shown({ progress: null, notice }).notice).toBe(className);
  });
});
