// @vitest-environment happy-dom
/**
 * The drag-out gesture on an element: 8 px of travel with the primary
 * button start it, a cached file goes to a native drag at once, an
 * uncached one downloads first (ring, status, notice) and goes on the next
 * gesture or at once when the button was held all along; the click that
 * ends a drag opens nothing.
 */
import { act } from "react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";

import { initTranslator } from "../appearance/i18n";
import type { Attachment } from "../server/records";
import { cleanup, one, render } from "../widgets/testing/render";
import type { DragOutAttachment } from "./dragIcon";
import type { DragOutStatus } from "./dragOutStatus";
import { DragOutHost } from "./DragOutHost";
import { DRAG_NOTICE_MS, DragOutDepsContext, type DragOutDeps } from "./useDragOut";

beforeAll(async () => {
  await initTranslator("en");
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const ICON = "data:image/png;base64,iVBORw0KGgo=";
const CACHED = "/cache/halvoren-open/a1/clip.mp4";

const clip: Attachment = {
  id: "a1",
  type: "video",
  mime_type: "video/mp4",
  original_url: "chat/c1/clip.mp4",
  thumbnail_url: "",
  filename: "clip.mp4",
  size: 20 * 1024 * 1024,
};

interface Download {
  progress(ratio: number): void;
  finish(path: string): void;
  fail(error: Error): void;
}

function setup(options: { cached?: string | null; enabled?: boolean; attachment?: Attachment } = {}) {
  const downloads: Download[] = [];
  const statuses: (DragOutStatus | null)[] = [];
  const deps: DragOutDeps = {
    cachedPath: vi.fn(() => Promise.resolve(options.cached ?? null)),
    download: vi.fn(
      (_attachment: DragOutAttachment, onProgress: (ratio: number) => void) =>
        new Promise<string>((resolve, reject) => {
          downloads.push({ progress: onProgress, finish: resolve, fail: reject });
        }),
    ),
    icon: vi.fn(() => Promise.resolve(ICON)),
    startNativeDrag: vi.fn(() => Promise.resolve()),
    setStatus: (status) => statuses.push(status),
  };
  const opened = vi.fn();
  render(
    <DragOutDepsContext.Provider value={deps}>
      <DragOutHost
        className="attachment-video"
        attachment={options.attachment ?? clip}
        enabled={options.enabled ?? true}
        onClick={opened}
      >
        <span className="inside">still</span>
      </DragOutHost>
    </DragOutDepsContext.Provider>,
  );
  const host = one(".drag-out-host");
  const inside = one(".inside");
  const pointer = (type: string, x: number, y: number, init: PointerEventInit = {}) =>
    new PointerEvent(type, { bubbles: true, cancelable: true, clientX: x, clientY: y, pointerType: "mouse", ...init });
  const gesture = {
    press(init: PointerEventInit = {}) {
      act(() => {
        inside.dispatchEvent(pointer("pointerdown", 100, 100, { button: 0, ...init }));
      });
    },
    move(dx: number, dy: number) {
      act(() => {
        window.dispatchEvent(pointer("pointermove", 100 + dx, 100 + dy));
      });
    },
    release() {
      act(() => {
        window.dispatchEvent(pointer("pointerup", 100, 100));
      });
    },
    click() {
      act(() => {
        inside.dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true }));
      });
    },
  };
  return { deps, downloads, statuses, opened, host, gesture };
}

/** Lets the gesture's promise chain run on. */
async function settle(): Promise<void> {
  await act(async () => {
    for (let i = 0; i < 10; i++) await Promise.resolve();
  });
}

const noticeText = () => document.querySelector(".drag-out-notice")?.textContent ?? null;

describe("the gesture", () => {
  it.each([
    ["7 px", 7, 0, false],
    ["5 px across and 5 down (7.1 px)", 5, 5, false],
    ["8 px", 0, 8, true],
    ["6 across and 6 down (8.5 px)", -6, 6, true],
  ])("a press and a move of %s (%i, %i) drags: %s", async (_name, dx, dy, drags) => {
    const { deps, opened, gesture } = setup({ cached: CACHED });
    gesture.press();
    gesture.move(dx, dy);
    await settle();
    expect(vi.mocked(deps.startNativeDrag).mock.calls).toEqual(drags ? [[CACHED, ICON]] : []);
    gesture.release();
    gesture.click();
    // The click that ends a drag opens neither the gallery nor the file's information.
    expect(opened).toHaveBeenCalledTimes(drags ? 0 : 1);
  });

  it.each([
    ["a touch", { pointerType: "touch" }],
    ["the secondary button", { button: 2 }],
  ])("%s never starts a drag-out", async (_name, init) => {
    const { deps, gesture } = setup({ cached: CACHED });
    gesture.press(init);
    gesture.move(40, 0);
    await settle();
    expect(deps.startNativeDrag).not.toHaveBeenCalled();
    expect(deps.download).not.toHaveBeenCalled();
  });

  it("only the click that ends a drag is swallowed: the next plain click opens", async () => {
    const { opened, gesture } = setup({ cached: CACHED });
    gesture.press();
    gesture.move(20, 0);
    await settle();
    gesture.release();
    gesture.click();
    gesture.press();
    gesture.release();
    gesture.click();
    expect(opened).toHaveBeenCalledOnce();
  });

  it("when not enabled the element is plain: no prefetch, no drag, the engine's own drag allowed", async () => {
    const { deps, opened, host, gesture } = setup({ cached: CACHED, enabled: false });
    act(() => {
      host.dispatchEvent(new PointerEvent("pointerover", { bubbles: true }));
    });
    gesture.press();
    gesture.move(30, 0);
    await settle();
    gesture.release();
    gesture.click();
    const dragStart = new Event("dragstart", { bubbles: true, cancelable: true });
    host.dispatchEvent(dragStart);
    expect(deps.cachedPath).not.toHaveBeenCalled();
    expect(deps.startNativeDrag).not.toHaveBeenCalled();
    expect(opened).toHaveBeenCalledOnce();
    expect(dragStart.defaultPrevented).toBe(false);
  });

  it("while enabled the engine's own drag of the picture is prevented, and hovering prefetches once", () => {
    const { deps, host } = setup();
    act(() => {
      host.dispatchEvent(new PointerEvent("pointerover", { bubbles: true }));
      host.dispatchEvent(new PointerEvent("pointerout", { bubbles: true }));
      host.dispatchEvent(new PointerEvent("pointerover", { bubbles: true }));
    });
    const dragStart = new Event("dragstart", { bubbles: true, cancelable: true });
    host.dispatchEvent(dragStart);
    expect(dragStart.defaultPrevented).toBe(true);
    expect(deps.cachedPath).toHaveBeenCalledOnce();
    expect(deps.icon).toHaveBeenCalledOnce();
  });
});

describe("a cached file", () => {
  it("released before the cache answered: the ready notice, no native drag", async () => {
    const { deps, host, gesture } = setup({ cached: CACHED });
    gesture.press();
    gesture.move(10, 0);
    expect(host.classList.contains("drag-out-pending")).toBe(true);
    gesture.release();
    await settle();
    expect(host.classList.contains("drag-out-pending")).toBe(false);
    expect(deps.startNativeDrag).not.toHaveBeenCalled();
    expect(noticeText()).toBe("Ready — drag again to save");
  });

  it("a native drag that fails to start is logged, nothing more", async () => {
    const { deps, host, gesture } = setup({ cached: CACHED });
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    vi.mocked(deps.startNativeDrag).mockRejectedValue(new Error("drag icon must be a PNG data URL"));
    gesture.press();
    gesture.move(10, 0);
    await settle();
    expect(log).toHaveBeenCalledWith("[dragOut] startDrag failed:", expect.any(Error));
    expect(host.classList.contains("drag-out-pending")).toBe(false);
    expect(noticeText()).toBeNull();
  });
});

describe("an uncached file", () => {
  it("released early: ring and status while it downloads, then the ready notice for 5 s; the next drag goes at once", async () => {
    vi.useFakeTimers();
    const { deps, downloads, statuses, gesture } = setup({ cached: null });
    gesture.press();
    gesture.move(12, 0);
    await settle();
    gesture.release();
    act(() => downloads[0]?.progress(0.426));
    expect(one(".drag-out-overlay .drag-out-percent").textContent).toBe("43%");
    expect(one(".drag-out-caption").textContent).toBe("Downloading");

    // A second drag while it downloads only waits for it.
    gesture.press();
    gesture.move(12, 0);
    await settle();
    gesture.release();
    expect(deps.download).toHaveBeenCalledOnce();

    act(() => downloads[0]?.finish(CACHED));
    await settle();
    expect(document.querySelector(".drag-out-percent")).toBeNull();
    expect(noticeText()).toBe("Ready — drag again to save");
    expect(statuses).toEqual([
      { kind: "downloading", name: "clip.mp4", ratio: 0 },
      { kind: "downloading", name: "clip.mp4", ratio: 0.426 },
      { kind: "ready", name: "clip.mp4" },
    ]);
    expect(deps.startNativeDrag).not.toHaveBeenCalled();

    act(() => {
      vi.advanceTimersByTime(DRAG_NOTICE_MS - 1);
    });
    expect(noticeText()).not.toBeNull();
    act(() => {
      vi.advanceTimersByTime(1);
    });
    expect(noticeText()).toBeNull();

    gesture.press();
    gesture.move(0, 9);
    await settle();
    expect(vi.mocked(deps.startNativeDrag).mock.calls).toEqual([[CACHED, ICON]]);
    expect(deps.download).toHaveBeenCalledOnce();
    expect(deps.cachedPath).toHaveBeenCalledOnce();
  });

  it("held until the download completes: the native drag starts without a second gesture", async () => {
    const { deps, downloads, statuses, gesture } = setup({ cached: null });
    gesture.press();
    gesture.move(12, 0);
    await settle();
    act(() => downloads[0]?.finish(CACHED));
    await settle();
    expect(vi.mocked(deps.startNativeDrag).mock.calls).toEqual([[CACHED, ICON]]);
    expect(statuses.at(-1)).toBeNull();
    expect(noticeText()).toBeNull();
  });

  it("a failed download shows the failed notice and status, and the next drag tries again", async () => {
    const { deps, downloads, statuses, gesture } = setup({
      cached: null,
      attachment: { ...clip, filename: "" },
    });
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    gesture.press();
    gesture.move(12, 0);
    await settle();
    gesture.release();
    act(() => downloads[0]?.fail(new Error("HTTP 404")));
    await settle();
    expect(log).toHaveBeenCalledWith("[dragOut] download failed:", expect.any(Error));
    expect(noticeText()).toBe("Couldn't download the file");
    expect(one(".drag-out-notice").classList.contains("failed")).toBe(true);
    expect(statuses.at(-1)).toEqual({ kind: "failed", name: "file" });

    gesture.press();
    gesture.move(12, 0);
    await settle();
    expect(deps.download).toHaveBeenCalledTimes(2);
  });
});
