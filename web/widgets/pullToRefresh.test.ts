import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import {
  DELTA_LINE,
  DELTA_PAGE,
  DELTA_PIXEL,
  indicatorArrow,
  PullGesture,
  type PullState,
  wheelDeltaPx,
} from "./pullToRefresh";

interface Wheel {
  at: number;
  dy: number;
  /** The list's scroll position; 0 (at the top) unless given. */
  top?: number;
  mode?: number;
}

/** `count` wheel events of `dy` px, `every` ms apart, from `start`. */
function swipe(start: number, count: number, dy: number, every = 10): Wheel[] {
  return Array.from({ length: count }, (_, i) => ({ at: start + i * every, dy }));
}

/** How the reload behaves: resolves after ms, rejects after ms, or never settles. */
type Reload = { ms: number } | { failAfter: number } | "never";

interface Played {
  refreshes: number[];
  /** Per wheel event: whether the list's own scrolling was cancelled. */
  cancelled: boolean[];
  /** The state at each probe time ([pull, refreshing]). */
  probes: Record<number, [number, boolean]>;
}

async function play(wheels: Wheel[], reload: Reload, probeTimes: number[], disposeAt?: number): Promise<Played> {
  const refreshes: number[] = [];
  const start = performance.now();
  const gesture = new PullGesture(
    () => {
      refreshes.push(performance.now() - start);
      if (reload === "never") return new Promise(() => undefined);
      if ("ms" in reload) return new Promise((resolve) => setTimeout(resolve, reload.ms));
      return new Promise((_, reject) => setTimeout(() => reject(new Error("offline")), reload.failAfter));
    },
    () => undefined,
  );
  type Event = { at: number; wheel?: Wheel; probe?: true; dispose?: true };
  const events: Event[] = [
    ...wheels.map((wheel) => ({ at: wheel.at, wheel })),
    ...probeTimes.map((at): Event => ({ at, probe: true })),
    ...(disposeAt === undefined ? [] : [{ at: disposeAt, dispose: true as const }]),
  ].sort((a, b) => a.at - b.at);
  const cancelled: boolean[] = [];
  const probes: Record<number, [number, boolean]> = {};
  for (const event of events) {
    await vi.advanceTimersByTimeAsync(start + event.at - performance.now());
    if (event.wheel !== undefined) {
      const { dy, top = 0, mode = DELTA_PIXEL } = event.wheel;
      cancelled.push(gesture.wheel({ deltaY: dy, deltaMode: mode, scrollTop: top, pageHeight: 400 }));
    } else if (event.dispose) {
      gesture.dispose();
    } else {
      const state: PullState = gesture.current;
      probes[event.at] = [state.pull, state.refreshing];
    }
  }
  return { refreshes, cancelled, probes };
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "performance", "Date"] });
});
afterEach(() => {
  vi.useRealTimers();
});

// A fast swipe of 3 x 100 px, then its momentum every 16 ms for 2.2 s:
// still strong when the spinner ends (about 40 px at 582 ms), below 10 px
// from 1648 ms on, down to 1 px. Enough, were it not ignored, to pull a
// second time both after the refresh and after the cooldown.
const FLICK: Wheel[] = [
  ...swipe(0, 3, -100, 16),
  ...Array.from({ length: 140 }, (_, i) => ({ at: 48 + i * 16, dy: -Math.max(1, 60 - i / 2) })),
];

describe("pull-to-refresh gesture", () => {
  it.each<{
    name: string;
    wheels: Wheel[];
    reload?: Reload;
    probes: Record<number, [number, boolean]>;
    refreshes: number[];
    cancelled?: boolean[] | "all" | "none";
    disposeAt?: number;
  }>([
    {
      name: "100 px up in one quick gesture pulls 50 px and falls back after 220 ms without a refresh",
      wheels: swipe(0, 10, -10),
      probes: { 95: [50, false], 300: [50, false], 315: [0, false] },
      refreshes: [],
      cancelled: "all",
    },
    {
      name: "120 px up pulls 60 px and refreshes after the 220 ms pause",
      wheels: swipe(0, 12, -10),
      probes: { 115: [60, false], 320: [60, false], 330: [60, true] },
      refreshes: [330],
    },
    {
      name: "a slow pull that reaches exactly 55 px refreshes after the pause",
      wheels: swipe(0, 11, -10, 30),
      probes: { 305: [55, false], 530: [55, true] },
      refreshes: [520],
    },
    {
      name: "scrolling down while a pull shows drops it, forgetting the largest pull",
      wheels: [...swipe(0, 12, -10), { at: 200, dy: 30, top: 0 }, { at: 210, dy: -10 }],
      probes: { 205: [0, false], 215: [5, false], 500: [0, false] },
      refreshes: [],
    },
    {
      name: "a fast swipe reaching 120 px refreshes at once; its momentum neither scrolls nor refreshes again",
      wheels: FLICK,
      reload: { ms: 100 },
      probes: { 32: [120, true], 500: [120, true], 600: [0, false], 1600: [0, false], 2600: [0, false] },
      refreshes: [32],
      cancelled: "all",
    },
    {
      name: "a reload of 100 ms keeps the spinner for 550 ms",
      wheels: swipe(0, 3, -100),
      reload: { ms: 100 },
      probes: { 21: [120, true], 560: [120, true], 575: [0, false] },
      refreshes: [20],
    },
    {
      name: "a failing reload ends the spinner like one that worked",
      wheels: swipe(0, 3, -100),
      reload: { failAfter: 50 },
      probes: { 569: [120, true], 571: [0, false] },
      refreshes: [20],
    },
    {
      name: "a list that is not at its top scrolls normally and never pulls",
      wheels: swipe(0, 10, -50).map((wheel) => ({ ...wheel, top: 1 })),
      probes: { 500: [0, false] },
      refreshes: [],
      cancelled: "none",
    },
    {
      name: "line deltas count 16 px a line, page deltas the list's height",
      wheels: [
        { at: 0, dy: -3, mode: DELTA_LINE },
        { at: 300, dy: -0.25, mode: DELTA_PAGE },
      ],
      probes: { 10: [24, false], 310: [50, false] },
      refreshes: [],
    },
    {
      name: "a refresh still loading after 2 s is ended by the next wheel event",
      wheels: [...swipe(0, 3, -100), { at: 1500, dy: -50 }, { at: 2100, dy: -50 }],
      reload: "never",
      probes: { 1501: [120, true], 2101: [25, false] },
      refreshes: [20],
    },
    {
      name: "after a refresh, a new gentle gesture pulls again and can refresh again",
      wheels: [...FLICK, ...swipe(3000, 30, -4, 16)],
      reload: { ms: 100 },
      probes: { 3470: [60, false], 3720: [60, true] },
      refreshes: [32, 3684],
    },
    {
      name: "disposing ends a running refresh; its late reload changes nothing",
      wheels: swipe(0, 3, -100),
      reload: { ms: 300 },
      probes: { 100: [120, true], 201: [0, false], 1000: [0, false] },
      refreshes: [20],
      disposeAt: 200,
    },
  ])("$name", async ({ wheels, reload = { ms: 0 }, probes, refreshes, cancelled, disposeAt }) => {
    const played = await play(wheels, reload, Object.keys(probes).map(Number), disposeAt);
    expect(played.probes).toEqual(probes);
    expect(played.refreshes).toEqual(refreshes);
    if (cancelled === "all") expect(played.cancelled.every(Boolean)).toBe(true);
    else if (cancelled === "none") expect(played.cancelled.some(Boolean)).toBe(false);
    else if (cancelled !== undefined) expect(played.cancelled).toEqual(cancelled);
  });
});

describe("wheelDeltaPx", () => {
  it.each([
    { dy: -7, mode: DELTA_PIXEL, px: -7 },
    { dy: -3, mode: DELTA_LINE, px: -48 },
    { dy: 1, mode: DELTA_PAGE, px: 400 },
  ])("$dy in mode $mode is $px px", ({ dy, mode, px }) => {
    expect(wheelDeltaPx(dy, mode, 400)).toBe(px);
  });
});

describe("indicatorArrow", () => {
  it.each([
    { pull: 0, degrees: 0, opacity: 0.6 },
    { pull: 40, degrees: 135, opacity: 0.6 },
    { pull: 59, degrees: 199.125, opacity: 0.6 },
    { pull: 60, degrees: 202.5, opacity: 1 },
    { pull: 80, degrees: 270, opacity: 1 },
    { pull: 120, degrees: 270, opacity: 1 },
  ])("at $pull px: $degrees degrees, opacity $opacity", ({ pull, degrees, opacity }) => {
    expect(indicatorArrow(pull)).toEqual({ degrees, opacity });
  });
});
