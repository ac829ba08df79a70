// @vitest-environment happy-dom
/**
 * The mounted list's scrolling over a scroller whose measures the test sets:
 * the new-message counter and the follow at the bottom, the first load, the
 * jump to a message that is not loaded, and what an older page inserted
 * above leaves behind.
 */
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { VirtualListHandle } from "../widgets/VirtualList";
import { ListScroller, type ListFlags } from "./listScroll";

interface Fixture {
  element: HTMLDivElement;
  list: VirtualListHandle;
  /** The indexes and alignments the list was asked to scroll to. */
  jumps: [number, string][];
  scroller: ListScroller;
  flags: ListFlags;
  frames: (() => void)[];
  /** What the jump window adds to the display list when it is loaded. */
  window: string[];
  jumpWindows: string[];
  olderLoads: number;
  ids: string[];
  /** Runs the queued frames (and the frames they queue), `rounds` deep. */
  flush(rounds?: number): void;
  /** The user scrolls to `top` with the wheel. */
  userScrollTo(top: number): void;
}

const VIEW = 500;
let fixture: Fixture;

function setup(height = 5000): Fixture {
  const element = document.createElement("div");
  element.appendChild(document.createElement("div"));
  let scrollTop = 0;
  let scrollHeight = height;
  Object.defineProperty(element, "scrollTop", {
    get: () => scrollTop,
    set: (value: number) => {
      scrollTop = Math.max(0, Math.min(value, scrollHeight - VIEW));
    },
  });
  Object.defineProperty(element, "scrollHeight", { get: () => scrollHeight, set: (v: number) => (scrollHeight = v) });
  Object.defineProperty(element, "clientHeight", { get: () => VIEW });
  document.body.appendChild(element);
  const jumps: [number, string][] = [];
  const list: VirtualListHandle = {
    scrollToIndex: (index, align = "auto") => jumps.push([index, align]),
    scrollToOffset: (top: number) => (element.scrollTop = top),
    scrollToEnd: () => (element.scrollTop = scrollHeight),
    element: () => element,
  };
  const frames: (() => void)[] = [];
  const flags: ListFlags = {
    hasMore: true,
    hasNewer: false,
    loading: false,
    loadingOlder: false,
    loadingNewer: false,
    detached: false,
  };
  const ids: string[] = [];
  const scroller = new ListScroller({
    flags: () => flags,
    loadOlder: () => {
      self.olderLoads += 1;
      return Promise.resolve();
    },
    loadNewer: () => Promise.resolve(),
    reloadLatest: () => Promise.resolve(),
    loadJumpWindow: (messageId) => {
      self.jumpWindows.push(messageId);
      ids.push(...self.window);
      return Promise.resolve();
    },
    indexOf: (id) => ids.indexOf(id),
    now: () => Date.now(),
    frame: (callback) => frames.push(callback),
  });
  scroller.attach(list);
  const self: Fixture = {
    element,
    list,
    jumps,
    scroller,
    flags,
    frames,
    window: [],
    jumpWindows: [],
    olderLoads: 0,
    ids,
    flush(rounds = 3) {
      for (let round = 0; round < rounds; round++) for (const frame of frames.splice(0)) frame();
    },
    userScrollTo(top) {
      element.dispatchEvent(new WheelEvent("wheel", { deltaY: top - element.scrollTop }));
      element.scrollTop = top;
      scroller.scrolled(element.scrollTop, false);
    },
  };
  return self;
}

const items = (...ids: string[]) => ids.map((id) => ({ id }));

/** The first load is done with its page at the bottom. */
function loaded(f: Fixture): readonly { id: string }[] {
  const page = items("a", "b", "c");
  f.scroller.listChanged({ items: [], messages: [] }, { items: page, messages: page }, false);
  f.scroller.initialLoadDone(true);
  f.flush();
  f.scroller.scrolled(f.element.scrollTop, true);
  return page;
}

beforeEach(() => {
  vi.useFakeTimers();
  fixture = setup();
});
afterEach(() => {
  vi.useRealTimers();
  document.body.innerHTML = "";
});

describe("the bottom and the new-message counter", () => {
  it("counts a message that arrives while the user reads 250 px up, without moving, and clears it at the bottom", () => {
    const f = fixture;
    const page = loaded(f);
    expect(f.element.scrollTop).toBe(4500);
    f.userScrollTo(4250);
    const next = [...page, { id: "d" }];
    f.scroller.listChanged({ items: page, messages: page }, { items: next, messages: next }, false);
    expect(f.scroller.view.get()).toMatchObject({ newCount: 1, showButton: true });
    expect(f.element.scrollTop).toBe(4250);
    expect(f.scroller.holdsEnd()).toBe(false);

    f.userScrollTo(4450);
    expect(f.scroller.view.get()).toMatchObject({ newCount: 0, showButton: false });
    expect(f.scroller.holdsEnd()).toBe(true);
  });

  it.each([
    ["a new message 100 px up follows it to the bottom", 4400, items("a", "b", "c", "d"), 4500],
    ["a reaction or an edit 500 px up neither moves nor counts", 4000, items("a", "b", "c"), 4000],
  ])("%s", (_, from, next, expectedTop) => {
    const f = fixture;
    const page = loaded(f);
    f.userScrollTo(from);
    f.scroller.listChanged({ items: page, messages: page }, { items: next, messages: next }, false);
    f.flush();
    expect(f.element.scrollTop).toBe(expectedTop);
    expect(f.scroller.view.get().newCount).toBe(0);
  });

  it("does not count the pages of the first load", () => {
    const f = fixture;
    f.userScrollTo(1000);
    const cache = items("a", "b");
    const server = items("a", "b", "c");
    f.scroller.listChanged({ items: [], messages: [] }, { items: cache, messages: cache }, false);
    f.scroller.listChanged({ items: cache, messages: cache }, { items: server, messages: server }, false);
    expect(f.scroller.view.get().newCount).toBe(0);
    f.flush();
    expect(f.element.scrollTop).toBe(4500);
  });
});

describe("an older page inserted above", () => {
  it("lets go of the bottom, and blocks the wheel for 160 ms when it was inserted at the very top", () => {
    const f = fixture;
    const page = loaded(f);
    f.userScrollTo(40);
    const older = [{ id: "z" }, ...page];
    f.element.scrollTop = 3040;
    f.scroller.listChanged({ items: page, messages: page }, { items: older, messages: older }, true);
    expect(f.scroller.holdsEnd()).toBe(false);
    const up = () => {
      const wheel = new WheelEvent("wheel", { deltaY: -50, cancelable: true });
      f.element.dispatchEvent(wheel);
      return wheel.defaultPrevented;
    };
    expect(up()).toBe(true);
    vi.advanceTimersByTime(400);
    expect(up()).toBe(false);
  });

  it("asks for the page before when scrolled near the top", () => {
    const f = fixture;
    loaded(f);
    f.userScrollTo(700);
    expect(f.olderLoads).toBe(1);
  });
});

describe("jumping", () => {
  it("loads the window around a message that is not loaded, then centres and highlights it for 2 s", async () => {
    const f = fixture;
    loaded(f);
    f.window = ["x", "target", "y"];
    const jumped = f.scroller.jumpToMessage("target");
    expect(f.jumpWindows).toEqual(["target"]);
    // While the window arrives, no page loads and no follow of the bottom.
    f.userScrollTo(100);
    expect(f.olderLoads).toBe(0);
    await Promise.resolve();
    f.flush(2);
    await expect(jumped).resolves.toBe(true);
    expect(f.jumps.at(-1)).toEqual([1, "center"]);
    expect(f.scroller.view.get().highlightedId).toBe("target");
    vi.advanceTimersByTime(2000);
    expect(f.scroller.view.get().highlightedId).toBeNull();
  });

  it("re-centres nine times, and stops as soon as the user scrolls", () => {
    const f = fixture;
    loaded(f);
    f.ids.push("a", "target");
    void f.scroller.jumpToMessage("target");
    vi.advanceTimersByTime(120 * 3);
    expect(f.jumps).toHaveLength(4);
    f.element.dispatchEvent(new WheelEvent("wheel", { deltaY: 30 }));
    vi.advanceTimersByTime(120 * 10);
    expect(f.jumps).toHaveLength(4);

    f.jumps.length = 0;
    void f.scroller.jumpToMessage("target");
    vi.advanceTimersByTime(120 * 12);
    expect(f.jumps).toHaveLength(10);
  });
});
