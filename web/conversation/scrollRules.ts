// The decisions of the message list's scrolling, as pure functions over the
// list's measures and its scroll state: when it sticks to the bottom, when
// it asks for pages, how it keeps the rows in view still when older ones
// arrive, the pull at the top, and when the scroll-to-bottom button shows.
// The mounted list applies the answers; no DOM is read here.

export const SCROLL = {
  stickPx: 80,
  nearBottomPx: 200,
  nearTopPx: 240,
  edgePx: 2,
  /** An upward wheel pulls when the offset is this close to the clamp. */
  clampSlackPx: 4,
  clampMaxPx: 60,
  olderTriggerMinPx: 800,
  newerTriggerMinPx: 300,
  newerTriggerRatio: 0.6,
  settleMs: 1200,
  jumpPauseMs: 1200,
  jumpTickMs: 120,
  jumpTicks: 10,
  highlightMs: 2000,
  pullMaxPx: 72,
  pullFactor: 0.35,
  pullReleaseMs: 120,
  springMs: 300,
  springCleanupMs: 320,
  wheelBlockMs: 160,
  wheelBlockOffsetPx: 64,
} as const;

export interface ScrollMetrics {
  scrollTop: number;
  scrollHeight: number;
  clientHeight: number;
}

export interface ScrollState {
  stick: boolean;
  userInteracted: boolean;
  nearBottom: boolean;
  nearTop: boolean;
  lastScrollTop: number;
  prepending: boolean;
  /** Lowest allowed offset while an older page loads. */
  clamp: number | null;
  /** Upward wheel scrolling is cancelled until then. */
  wheelBlockUntil: number;
  pullOffset: number;
  /** Scrolling triggers no page loads until then. */
  loadPauseUntil: number;
  /** The button's visibility is not recomputed until then. */
  buttonFrozenUntil: number;
  showButton: boolean;
  newCount: number;
}

export function initialScrollState(): ScrollState {
  return {
    stick: true,
    userInteracted: false,
    nearBottom: true,
    nearTop: false,
    lastScrollTop: 0,
    prepending: false,
    clamp: null,
    wheelBlockUntil: 0,
    pullOffset: 0,
    loadPauseUntil: 0,
    buttonFrozenUntil: 0,
    showButton: false,
    newCount: 0,
  };
}

export function distanceFromBottom(m: ScrollMetrics): number {
  return m.scrollHeight - m.scrollTop - m.clientHeight;
}

function buttonAfter(state: ScrollState, distance: number, now: number): boolean {
  return now < state.buttonFrozenUntil ? state.showButton : distance > SCROLL.stickPx;
}

export interface ScrollEventResult {
  state: ScrollState;
  /** Set when the offset must be moved (the clamp). */
  setScrollTop: number | null;
}

/** A scroll event of the list. */
export function onScrollEvent(state: ScrollState, metrics: ScrollMetrics, now: number): ScrollEventResult {
  let setScrollTop: number | null = null;
  let top = metrics.scrollTop;
  if (state.clamp !== null && top < state.clamp) {
    top = state.clamp;
    setScrollTop = top;
  }
  const distance = distanceFromBottom({ ...metrics, scrollTop: top });
  let stick = state.stick;
  const movedUp = state.lastScrollTop - top > SCROLL.edgePx;
  if (state.userInteracted && distance > SCROLL.edgePx && movedUp) stick = false;
  else if (distance < SCROLL.stickPx) stick = true;
  return {
    setScrollTop,
    state: {
      ...state,
      stick,
      lastScrollTop: top,
      nearTop: top < SCROLL.nearTopPx,
      nearBottom: distance < SCROLL.nearBottomPx,
      showButton: buttonAfter(state, distance, now),
      newCount: distance < SCROLL.stickPx ? 0 : state.newCount,
    },
  };
}

export interface PagingFlags {
  hasMore: boolean;
  hasNewer: boolean;
  loading: boolean;
  loadingOlder: boolean;
  loadingNewer: boolean;
}

/** Which pages a scroll asks for. */
export function loadTriggers(
  metrics: ScrollMetrics,
  flags: PagingFlags,
  state: Pick<ScrollState, "loadPauseUntil">,
  now: number,
): { older: boolean; newer: boolean } {
  if (now < state.loadPauseUntil || flags.loading) return { older: false, newer: false };
  const olderBelow = Math.max(SCROLL.olderTriggerMinPx, 2 * metrics.clientHeight);
  const newerBelow = Math.max(SCROLL.newerTriggerMinPx, SCROLL.newerTriggerRatio * metrics.clientHeight);
  return {
    older: metrics.scrollTop < olderBelow && flags.hasMore && !flags.loadingOlder,
    newer: distanceFromBottom(metrics) < newerBelow && flags.hasNewer && !flags.loadingNewer,
  };
}

/** The clamp an older-page load sets from the offset at its start. */
export function clampFor(scrollTopAtStart: number): number {
  return Math.min(scrollTopAtStart, SCROLL.clampMaxPx);
}

/** The pull after one more upward wheel step (deltaY < 0), with resistance growing towards the maximum. */
export function pullAfterWheel(pullOffset: number, deltaY: number): number {
  const step = Math.max(0, -deltaY * SCROLL.pullFactor * (1 - pullOffset / SCROLL.pullMaxPx));
  return Math.min(SCROLL.pullMaxPx, pullOffset + step);
}

export interface WheelDecision {
  loadOlder: boolean;
  loadNewer: boolean;
  /** Cancel the engine's own scrolling of this wheel event. */
  cancel: boolean;
  /** The new pull offset when this wheel pulls the list. */
  pull: number | null;
  /** The wheel block re-armed until then. */
  wheelBlockUntil: number | null;
}

export function onWheel(state: ScrollState, metrics: ScrollMetrics, deltaY: number, now: number): WheelDecision {
  const up = deltaY < 0;
  const decision: WheelDecision = {
    loadOlder: up && metrics.scrollTop <= SCROLL.edgePx,
    loadNewer: deltaY > 0 && distanceFromBottom(metrics) <= SCROLL.edgePx,
    cancel: false,
    pull: null,
    wheelBlockUntil: null,
  };
  if (!up) return decision;
  if (state.clamp !== null && metrics.scrollTop <= state.clamp + SCROLL.clampSlackPx) {
    return { ...decision, cancel: true, pull: pullAfterWheel(state.pullOffset, deltaY) };
  }
  if (now < state.wheelBlockUntil) {
    return { ...decision, cancel: true, wheelBlockUntil: now + SCROLL.wheelBlockMs };
  }
  return decision;
}

export interface Anchor {
  scrollTop: number;
  scrollHeight: number;
}

/** After an older page is laid out, before paint: where to put the offset and the state after. */
export function afterOlderInserted(
  state: ScrollState,
  anchor: Anchor | null,
  metrics: ScrollMetrics,
  now: number,
): { state: ScrollState; setScrollTop: number | null } {
  const setScrollTop = anchor === null ? null : anchor.scrollTop + (metrics.scrollHeight - anchor.scrollHeight);
  const top = setScrollTop ?? metrics.scrollTop;
  const distance = distanceFromBottom({ ...metrics, scrollTop: top });
  const nearTopInsert = anchor !== null && anchor.scrollTop <= SCROLL.wheelBlockOffsetPx;
  return {
    setScrollTop,
    state: {
      ...state,
      stick: anchor === null ? state.stick : false,
      lastScrollTop: top,
      showButton: buttonAfter(state, distance, now),
      wheelBlockUntil: nearTopInsert ? now + SCROLL.wheelBlockMs : state.wheelBlockUntil,
      pullOffset: 0,
      prepending: false,
    },
  };
}

interface Identified {
  id: string;
}

/** Messages a change put after the previous last message (reactions, edits, deletions and older pages add none). */
export function addedAtEnd(previous: readonly Identified[], next: readonly Identified[]): number {
  const known = new Set(previous.map((message) => message.id));
  let lastKnown = -1;
  next.forEach((message, index) => {
    if (known.has(message.id)) lastKnown = index;
  });
  // With nothing of the previous list left, the whole list is a replacement, not an arrival.
  if (lastKnown < 0) return 0;
  let added = 0;
  for (let index = lastKnown + 1; index < next.length; index += 1) if (!known.has(next[index].id)) added += 1;
  return added;
}

/** A change of `messages` outside the first load and a prepend. */
export function onMessagesChanged(
  state: ScrollState,
  previous: readonly Identified[],
  next: readonly Identified[],
): { scrollToBottom: boolean; state: ScrollState } {
  if (state.nearBottom) return { scrollToBottom: true, state };
  return { scrollToBottom: false, state: { ...state, newCount: state.newCount + addedAtEnd(previous, next) } };
}

/** Whether a display-list change pins the list to its bottom before paint. */
export function pinsOnListChange(state: Pick<ScrollState, "stick" | "prepending">): boolean {
  return state.stick && !state.prepending;
}

export type SettleStep = { kind: "repin" } | { kind: "wait" } | { kind: "done"; warn: boolean };

/** One frame of the settle loop that `scrollToBottom` runs until its deadline. */
export function settleStep(
  state: Pick<ScrollState, "stick" | "prepending">,
  distance: number,
  now: number,
  deadline: number,
): SettleStep {
  if (now >= deadline) return { kind: "done", warn: distance > 1 };
  return pinsOnListChange(state) && distance > 1 ? { kind: "repin" } : { kind: "wait" };
}

/** The offset after the visible height changed (the composer grew or shrank), keeping the bottom edge still. */
export function offsetAfterResize(
  scrollTop: number,
  oldHeight: number,
  newHeight: number,
  prepending: boolean,
): number {
  return prepending ? scrollTop : scrollTop + (oldHeight - newHeight);
}

/** Tick n (from 1) of the re-centring after a jump: re-centre on ticks 1..9, stop at the tenth or on interaction. */
export function jumpTick(tick: number, userInteracted: boolean): "recentre" | "stop" {
  return userInteracted || tick >= SCROLL.jumpTicks ? "stop" : "recentre";
}

const SCROLL_KEYS = new Set(["ArrowUp", "ArrowDown", "PageUp", "PageDown", "Home", "End", " "]);

/** A key press that counts as the user scrolling: not one typed into a field. */
export function isScrollKey(key: string, target: { tagName: string; isContentEditable: boolean } | null): boolean {
  if (!SCROLL_KEYS.has(key)) return false;
  if (target === null) return true;
  const tag = target.tagName.toUpperCase();
  return tag !== "INPUT" && tag !== "TEXTAREA" && !target.isContentEditable;
}

export function showsScrollButton(showButton: boolean, detached: boolean, stickerPanelOpen: boolean): boolean {
  return (showButton || detached) && !stickerPanelOpen;
}

/** What a click on the scroll-to-bottom button does. */
export function scrollButtonAction(detached: boolean): "reloadLatest" | "scrollToEnd" {
  return detached ? "reloadLatest" : "scrollToEnd";
}

/** A jump that found its row: let go of the bottom, pause the page loads and freeze the button. */
export function startJump(state: ScrollState, now: number): ScrollState {
  return {
    ...state,
    stick: false,
    userInteracted: false,
    loadPauseUntil: now + SCROLL.jumpPauseMs,
    buttonFrozenUntil: now + SCROLL.jumpPauseMs,
  };
}

/** The re-centring stopped: the button follows the offset again. */
export function endJump(state: ScrollState, metrics: ScrollMetrics): ScrollState {
  return { ...state, buttonFrozenUntil: 0, showButton: distanceFromBottom(metrics) > SCROLL.stickPx };
}
