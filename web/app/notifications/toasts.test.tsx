// @vitest-environment happy-dom
/**
 * The toast list's rules (at most three, a known id replaced at the end) and when a
 * shown toast closes itself: its timer survives a replacement under the same id and
 * restarts only for a new id or a new close handler.
 */
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { cleanup, render } from "../../widgets/testing/render";
import { createAppContext, type ToastItem } from "../appContext";
import { defaultServices } from "../services";
import { InAppToastStack } from "./InAppToastStack";
import { dismissToast, pushToast, TOAST_DURATION_MS, withToast } from "./toasts";

const toast = (id: string, title = id): ToastItem => ({ id, title });

describe("toast list", () => {
  it.each<[string, string[], ToastItem, string[]]>([
    ["appended at the end", ["a"], toast("b"), ["a", "b"]],
    ["a fourth pushes out the oldest", ["a", "b", "c"], toast("d"), ["b", "c", "d"]],
    ["a known id leaves its place for the end", ["a", "b", "c"], toast("a"), ["b", "c", "a"]],
    ["a known id does not push anything out", ["a", "b", "c"], toast("b"), ["a", "c", "b"]],
  ])("%s", (_, before, item, after) => {
    expect(
      withToast(
        before.map((id) => toast(id)),
        item,
      ).map((listed) => listed.id),
    ).toEqual(after);
  });

  it("pushes and dismisses on the root's store; the replacement's texts win", () => {
    const app = createAppContext(defaultServices());
    for (const id of ["a", "b", "c", "d"]) pushToast(app, toast(id));
    pushToast(app, toast("c", "newer"));
    dismissToast(app, "b");
    dismissToast(app, "never shown");
    expect(app.stores.toasts.get().items).toEqual([toast("d"), toast("c", "newer")]);
  });
});

describe("a toast's own timer", () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  function after(ms: number): void {
    vi.advanceTimersByTime(ms);
  }

  it("closes the toast once its time is up, counted from its first appearance", () => {
    const onClose = vi.fn<(id: string) => void>();
    const shown = render(<InAppToastStack items={[toast("a")]} onClose={onClose} />);
    after(TOAST_DURATION_MS - 2000);
    shown.rerender(<InAppToastStack items={[toast("b"), toast("a", "replaced")]} onClose={onClose} />);
    after(2000);
    expect(onClose.mock.calls).toEqual([["a"]]);
    after(TOAST_DURATION_MS - 2000);
    expect(onClose.mock.calls).toEqual([["a"], ["b"]]);
  });

  it("starts again for a new close handler", () => {
    const first = vi.fn<(id: string) => void>();
    const second = vi.fn<(id: string) => void>();
    const shown = render(<InAppToastStack items={[toast("a")]} onClose={first} />);
    after(TOAST_DURATION_MS - 1000);
    shown.rerender(<InAppToastStack items={[toast("a")]} onClose={second} />);
    after(TOAST_DURATION_MS - 1);
    expect([first.mock.calls, second.mock.calls]).toEqual([[], []]);
    after(1);
    expect(second.mock.calls).toEqual([["a"]]);
  });
});
