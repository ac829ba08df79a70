// @vitest-environment happy-dom
/**
 * The window's drag-out status and the native drag: the icon must be a PNG
 * data URL, the shell is asked to copy the one file, and the flag that
 * tells the drop watcher "this is our own drag" ends with the drag, with an
 * error, or with the next press anywhere.
 */
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { FakeShell } from "../shell/testing/fakeShell";
import { isNativeDragActive, setDragOutStatus, startNativeDrag, subscribeDragOutStatus } from "./dragOutStatus";

const ICON = "data:image/png;base64,iVBORw0KGgo=";

interface Deferred {
  promise: Promise<unknown>;
  resolve(value: unknown): void;
  reject(error: unknown): void;
}
function deferred(): Deferred {
  let resolve!: (value: unknown) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<unknown>((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

let shell: FakeShell;
let drags: Deferred[];
// The shell's drag module loads on first use; loaded here, a drag reaches
// the shell within the case that started it.
beforeAll(() => import("../shell/drag"));
beforeEach(() => {
  drags = [];
  shell = new FakeShell().handle("plugin:drag|start_drag", () => {
    const drag = deferred();
    drags.push(drag);
    return drag.promise;
  });
  window.__SHELL_INTERNALS__ = shell;
});
afterEach(async () => {
  // Ends whatever a case left running.
  for (const drag of drags) drag.resolve({ result: "cancelled" });
  await Promise.resolve();
  window.dispatchEvent(new PointerEvent("pointerdown"));
  delete window.__SHELL_INTERNALS__;
  setDragOutStatus(null);
});

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("startNativeDrag", () => {
  it.each(["", "data:image/jpeg;base64,/9j/", "/home/me/icon.png", "DATA:IMAGE/PNG;BASE64,xx"])(
    "refuses the icon %j before asking the shell",
    async (icon) => {
      await expect(startNativeDrag("/cache/a/report.pdf", icon)).rejects.toThrow("drag icon must be a PNG data URL");
      expect(isNativeDragActive()).toBe(false);
      expect(shell.callsOf("plugin:drag|start_drag")).toHaveLength(0);
    },
  );

  it("copies the one file with its icon, and is our own drag until the shell says it ended", async () => {
    const done = startNativeDrag("/cache/halvoren-open/a/report.pdf", ICON);
    await settle();
    expect(shell.callsOf("plugin:drag|start_drag").map((call) => call.args)).toEqual([
      { item: ["/cache/halvoren-open/a/report.pdf"], image: ICON, options: { mode: "copy" } },
    ]);
    expect(isNativeDragActive()).toBe(true);
    // A second drag while one runs asks nothing.
    await startNativeDrag("/cache/halvoren-open/b/photo.jpg", ICON);
    expect(shell.callsOf("plugin:drag|start_drag")).toHaveLength(1);

    drags[0]?.resolve({ result: "dropped" });
    await done;
    expect(isNativeDragActive()).toBe(false);
  });

  it("ends with the next press in the window, even when the shell never reports the end", async () => {
    void startNativeDrag("/cache/a/report.pdf", ICON);
    await settle();
    expect(isNativeDragActive()).toBe(true);
    window.dispatchEvent(new PointerEvent("pointerdown"));
    expect(isNativeDragActive()).toBe(false);
  });

  it("passes the shell's error on and ends the flag", async () => {
    shell.handle("plugin:drag|start_drag", () => Promise.reject(new Error("a drag is already in progress")));
    await expect(startNativeDrag("/cache/a/report.pdf", ICON)).rejects.toThrow("a drag is already in progress");
    expect(isNativeDragActive()).toBe(false);
  });

  it("leaves a later drag's flag alone when an earlier drag's end arrives late", async () => {
    void startNativeDrag("/cache/a/first.pdf", ICON);
    await settle();
    window.dispatchEvent(new PointerEvent("pointerdown"));
    void startNativeDrag("/cache/b/second.pdf", ICON);
    await settle();
    drags[0]?.resolve({ result: "cancelled" });
    await settle();
    expect(isNativeDragActive()).toBe(true);
  });
});

describe("the window's drag-out status", () => {
  it("tells a new listener the current status at once, then every change until it leaves", () => {
    setDragOutStatus({ kind: "downloading", name: "clip.mp4", ratio: 0.2 });
    const listener = vi.fn();
    const leave = subscribeDragOutStatus(listener);
    setDragOutStatus({ kind: "ready", name: "clip.mp4" });
    leave();
    setDragOutStatus(null);
    expect(listener.mock.calls).toEqual([
      [{ kind: "downloading", name: "clip.mp4", ratio: 0.2 }],
      [{ kind: "ready", name: "clip.mp4" }],
    ]);
  });
});
