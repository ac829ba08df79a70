/**
 * The scrolling decisions of the message list on measured numbers: sticking
 * and letting go, the counter, page triggers, the clamp and pull, the
 * anchor after an older page, the settle loop and the jump's freeze.
 */
import { describe, expect, it } from "vitest";

import {
  addedAtEnd,
  afterOlderInserted,
  endJump,
  initialScrollState,
  isScrollKey,
  jumpTick,
  loadTriggers,
  offsetAfterResize,
  onMessagesChanged,
  onScrollEvent,
  onWheel,
  pullAfterWheel,
  scrollButtonAction,
  settleStep,
  showsScrollButton,
  startJump,
  type PagingFlags,
  type ScrollState,
} from "./scrollRules";

// A list of 5,000 px seen through 600 px: the bottom is at offset 4,400.
const HEIGHT = 5000;
const VIEW = 600;
const BOTTOM = HEIGHT - VIEW;
const at = (scrollTop: number) => ({ scrollTop, scrollHeight: HEIGHT, clientHeight: VIEW });
const state = (extra: Partial<ScrollState> = {}): ScrollState => ({
  ...initialScrollState(),
  lastScrollTop: BOTTOM,
  ...extra,
});

describe("scroll events", () => {
  it.each<[string, Partial<ScrollState>, number, Partial<ScrollState>]>([
    [
      "the user wheels up 250 px: lets go, shows the button",
      { userInteracted: true },
      BOTTOM - 250,
      { stick: false, nearBottom: false, showButton: true },
    ],
    ["the same move without the user (layout): keeps sticking", {}, BOTTOM - 250, { stick: true }],
    [
      "back within 80 px of the bottom: sticks again, counter cleared",
      { stick: false, newCount: 3, lastScrollTop: BOTTOM - 250, userInteracted: true },
      BOTTOM - 70,
      { stick: true, newCount: 0, showButton: false, nearBottom: true },
    ],
    [
      "100 px up, not sticking: near the bottom but the counter stays",
      { stick: false, newCount: 2, lastScrollTop: BOTTOM - 100 },
      BOTTOM - 100,
      { stick: false, nearBottom: true, newCount: 2, showButton: true },
    ],
    [
      "a move up of 2 px is not a scroll up",
      { userInteracted: true, lastScrollTop: BOTTOM - 100 },
      BOTTOM - 102,
      { stick: true },
    ],
    ["near the top", { stick: false }, 239, { nearTop: true }],
    [
      "a frozen button keeps its visibility",
      { stick: false, showButton: false, buttonFrozenUntil: 10_000 },
      1000,
      { showButton: false },
    ],
  ])("%s", (_, before, scrollTop, expected) => {
    expect(onScrollEvent(state(before), at(scrollTop), 5_000).state).toMatchObject({
      ...expected,
      lastScrollTop: scrollTop,
    });
  });

  it("below the clamp the offset is put back on it, and the state reads the clamped offset", () => {
    const result = onScrollEvent(state({ clamp: 60, lastScrollTop: 60 }), at(10), 0);
    expect(result.setScrollTop).toBe(60);
    expect(result.state).toMatchObject({ lastScrollTop: 60, nearTop: true });
    expect(onScrollEvent(state({ clamp: 60 }), at(61), 0).setScrollTop).toBeNull();
  });
});

describe("load triggers", () => {
  const flags = (extra: Partial<PagingFlags> = {}): PagingFlags => ({
    hasMore: true,
    hasNewer: true,
    loading: false,
    loadingOlder: false,
    loadingNewer: false,
    ...extra,
  });
  const tall = (scrollTop: number) => ({ scrollTop, scrollHeight: 20_000, clientHeight: 1000 });

  it.each<
    [string, { scrollTop: number; scrollHeight: number; clientHeight: number }, Partial<PagingFlags>, number, object]
  >([
    ["1,199 px from the top: older (twice the 600 px view)", at(1199), {}, 2000, { older: true, newer: false }],
    ["1,200 px: nothing", at(1200), {}, 2000, { older: false, newer: false }],
    [
      "a short view still triggers below 800 px",
      { scrollTop: 799, scrollHeight: 5000, clientHeight: 300 },
      {},
      2000,
      { older: true },
    ],
    ["no more history", at(0), { hasMore: false }, 2000, { older: false }],
    ["an older page already loading", at(0), { loadingOlder: true }, 2000, { older: false }],
    ["299 px from the bottom: newer", at(BOTTOM - 299), {}, 2000, { newer: true }],
    ["a tall view: within 0.6 of its height", tall(20_000 - 1000 - 599), {}, 2000, { newer: true }],
    ["nothing newer", at(BOTTOM), { hasNewer: false }, 2000, { newer: false }],
    ["the first load runs", at(0), { loading: true }, 2000, { older: false, newer: false }],
    ["paused after a jump", at(0), {}, 999, { older: false, newer: false }],
  ])("%s", (_, metrics, extra, now, expected) => {
    expect(loadTriggers(metrics, flags(extra), { loadPauseUntil: 1000 }, now)).toMatchObject(expected);
  });
});

describe("wheel", () => {
  it.each<[string, Partial<ScrollState>, number, number, object]>([
    ["up at the top edge: older page", {}, 2, -100, { loadOlder: true, cancel: false }],
    ["down at the bottom edge: newer page", {}, BOTTOM - 2, 100, { loadNewer: true, loadOlder: false }],
    ["up near the clamp: pulls instead of scrolling", { clamp: 60 }, 64, -100, { cancel: true, pull: 35 }],
    ["up above the clamp's slack: scrolls", { clamp: 60 }, 65, -100, { cancel: false, pull: null }],
    [
      "up while the block is on: cancelled and re-armed",
      { wheelBlockUntil: 200 },
      500,
      -100,
      { cancel: true, wheelBlockUntil: 260 },
    ],
    ["down while the block is on: scrolls", { wheelBlockUntil: 200 }, 500, 100, { cancel: false }],
  ])("%s", (_, before, scrollTop, deltaY, expected) => {
    expect(onWheel(state(before), at(scrollTop), deltaY, 100)).toMatchObject(expected);
  });

  it("the pull resists as it grows and never passes 72 px", () => {
    let pull = 0;
    const steps: number[] = [];
    for (let i = 0; i < 40; i += 1) {
      pull = pullAfterWheel(pull, -200);
      steps.push(pull);
    }
    expect(steps[0]).toBeCloseTo(70);
    expect(steps[1] - steps[0]).toBeLessThan(steps[0]);
    expect(Math.max(...steps)).toBeLessThanOrEqual(72);
    expect(pullAfterWheel(10, 50)).toBe(10);
  });
});

describe("an older page inserted", () => {
  it("keeps the rows in view still, lets go of the bottom and releases the pull", () => {
    const grown = { scrollTop: 40, scrollHeight: HEIGHT + 3000, clientHeight: VIEW };
    const result = afterOlderInserted(
      state({ prepending: true, pullOffset: 30 }),
      { scrollTop: 40, scrollHeight: HEIGHT },
      grown,
      1000,
    );
    expect(result.setScrollTop).toBe(3040);
    expect(result.state).toMatchObject({
      stick: false,
      prepending: false,
      pullOffset: 0,
      showButton: true,
      wheelBlockUntil: 1160,
    });
  });

  it("arms no wheel block when the load started away from the top", () => {
    const result = afterOlderInserted(state(), { scrollTop: 65, scrollHeight: HEIGHT }, at(65), 1000);
    expect(result.state.wheelBlockUntil).toBe(0);
  });
});

describe("messages changing away from the bottom", () => {
  const ids = (...list: string[]) => list.map((id) => ({ id }));

  it.each([
    ["two arrivals", ids("a", "b"), ids("a", "b", "c", "d"), 2],
    ["an edit or reaction replaces nothing new", ids("a", "b"), ids("a", "b"), 0],
    ["an older page adds above", ids("c", "d"), ids("a", "b", "c", "d"), 0],
    ["the last message deleted, one arrives", ids("a", "b"), ids("a", "c"), 1],
    ["a whole new list is not an arrival", ids("a"), ids("x", "y"), 0],
  ])("%s: %i", (_, previous, next, expected) => {
    expect(addedAtEnd(previous, next)).toBe(expected);
    expect(onMessagesChanged(state({ nearBottom: false, newCount: 1 }), previous, next)).toMatchObject({
      scrollToBottom: false,
      state: { newCount: 1 + expected },
    });
  });

  it("near the bottom a change scrolls to the bottom and counts nothing", () => {
    expect(onMessagesChanged(state({ nearBottom: true }), ids("a"), ids("a", "b"))).toMatchObject({
      scrollToBottom: true,
      state: { newCount: 0 },
    });
  });
});

describe("holding the bottom", () => {
  it.each<[string, Partial<ScrollState>, number, number, string, boolean?]>([
    ["off by 2 px while sticking", { stick: true }, 2, 0, "repin"],
    ["off by 1 px", { stick: true }, 1, 0, "wait"],
    ["while prepending", { stick: true, prepending: true }, 50, 0, "wait"],
    ["after letting go", { stick: false }, 50, 0, "wait"],
    ["deadline, at the bottom", { stick: true }, 0, 1200, "done", false],
    ["deadline, still off", { stick: true }, 5, 1200, "done", true],
  ])("settle frame %s: %s", (_, before, distance, now, kind, warn) => {
    const step = settleStep(state(before), distance, now, 1200);
    expect(step.kind).toBe(kind);
    if (step.kind === "done") expect(step.warn).toBe(warn);
  });

  it.each([
    [1000, 600, 500, false, 1100],
    [1000, 500, 600, false, 900],
    [1000, 600, 500, true, 1000],
  ])("offset %i with the view %i -> %i (prepending %s): %i", (top, oldHeight, newHeight, prepending, expected) => {
    expect(offsetAfterResize(top, oldHeight, newHeight, prepending)).toBe(expected);
  });
});

describe("jumps and the button", () => {
  it("a jump freezes the button and pauses loads for 1.2 s; its end recomputes the button", () => {
    const jumping = startJump(state({ stick: true, userInteracted: true, showButton: false }), 1000);
    expect(jumping).toMatchObject({
      stick: false,
      userInteracted: false,
      loadPauseUntil: 2200,
      buttonFrozenUntil: 2200,
    });
    expect(onScrollEvent(jumping, at(1000), 1500).state.showButton).toBe(false);
    expect(endJump(jumping, at(1000))).toMatchObject({ showButton: true, buttonFrozenUntil: 0 });
  });

  it.each([
    [1, false, "recentre"],
    [9, false, "recentre"],
    [10, false, "stop"],
    [3, true, "stop"],
  ] as const)("tick %i, interacted %s: %s", (tick, interacted, expected) => {
    expect(jumpTick(tick, interacted)).toBe(expected);
  });

  it.each<[string, { tagName: string; isContentEditable: boolean } | null, boolean]>([
    ["PageUp", null, true],
    [" ", { tagName: "DIV", isContentEditable: false }, true],
    ["ArrowUp", { tagName: "textarea", isContentEditable: false }, false],
    ["End", { tagName: "INPUT", isContentEditable: false }, false],
    ["Home", { tagName: "DIV", isContentEditable: true }, false],
    ["a", null, false],
  ])("key %j on %o scrolls: %s", (key, target, expected) => {
    expect(isScrollKey(key, target)).toBe(expected);
  });

  it.each([
    [true, false, false, true],
    [false, true, false, true],
    [true, true, true, false],
    [false, false, false, false],
  ])("button shown for show %s, detached %s, sticker panel %s: %s", (show, detached, stickers, expected) => {
    expect(showsScrollButton(show, detached, stickers)).toBe(expected);
  });

  it("a click while detached reloads the newest page", () => {
    expect([scrollButtonAction(true), scrollButtonAction(false)]).toEqual(["reloadLatest", "scrollToEnd"]);
  });
});
