// @vitest-environment happy-dom
/**
 * The window's status line: the download's percentage, then a ready or
 * failed line that goes after 6 s unless a later status comes first.
 */
import { act } from "react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";

import { initTranslator } from "../appearance/i18n";
import { cleanup, render } from "../widgets/testing/render";
import { setDragOutStatus, type DragOutStatus } from "./dragOutStatus";
import { DRAG_STATUS_CLEAR_MS, DragOutStatusToast } from "./DragOutStatusToast";

beforeAll(async () => {
  await initTranslator("en");
});
afterEach(() => {
  cleanup();
  act(() => setDragOutStatus(null));
  vi.useRealTimers();
});

const line = () => {
  const shown = document.querySelector(".drag-out-status");
  return shown === null ? null : { kind: shown.className.replace("drag-out-status ", ""), text: shown.textContent };
};
const set = (status: DragOutStatus | null) => act(() => setDragOutStatus(status));
const wait = (ms: number) => {
  act(() => {
    vi.advanceTimersByTime(ms);
  });
};

describe("DragOutStatusToast", () => {
  it.each([
    [{ kind: "downloading", name: "clip.mp4", ratio: 0.426 }, "Downloading clip.mp4 · 43%"],
    [{ kind: "ready", name: "clip.mp4" }, "✓clip.mp4 is ready — drag it again to save"],
    [{ kind: "failed", name: "a<b>.pdf" }, "Couldn't download a<b>.pdf"],
  ] as const)("shows %j as %j", (status, text) => {
    render(<DragOutStatusToast />);
    set(status);
    expect(line()).toEqual({ kind: status.kind, text });
  });

  it("shows the status already set when it mounts", () => {
    set({ kind: "downloading", name: "big.zip", ratio: 0.5 });
    render(<DragOutStatusToast />);
    expect(line()?.text).toBe("Downloading big.zip · 50%");
  });

  it("keeps a download's line, and clears a ready line after 6 s", () => {
    vi.useFakeTimers();
    render(<DragOutStatusToast />);
    set({ kind: "downloading", name: "clip.mp4", ratio: 0.1 });
    wait(DRAG_STATUS_CLEAR_MS * 3);
    expect(line()?.kind).toBe("downloading");
    set({ kind: "ready", name: "clip.mp4" });
    wait(DRAG_STATUS_CLEAR_MS - 1);
    expect(line()?.kind).toBe("ready");
    wait(1);
    expect(line()).toBeNull();
  });

  it("a later status restarts the count", () => {
    vi.useFakeTimers();
    render(<DragOutStatusToast />);
    set({ kind: "failed", name: "a.pdf" });
    wait(4000);
    set({ kind: "ready", name: "b.pdf" });
    wait(4000);
    expect(line()?.text).toContain("b.pdf is ready");
    wait(2000);
    expect(line()).toBeNull();
  });
});
