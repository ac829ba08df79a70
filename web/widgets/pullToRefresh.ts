// Pull-to-refresh for wheels and touchpads: scrolling further up while a
// list is already at its top pulls an indicator down and, past a
// threshold, reloads the list. This module is the gesture itself, free of
// React and of the DOM event types, so that it can be driven by a table of
// wheel events in tests; usePullToRefresh wires it to a list element.

export const PULL_TRIGGER_PX = 55;
export const PULL_MAX_PX = 120;
export const PULL_RESISTANCE = 0.5;
export const PULL_MIN_SPINNER_MS = 550;
export const PULL_SETTLE_MS = 220;
export const PULL_GESTURE_GAP_MS = 60;
export const PULL_COOLDOWN_MS = 600;
export const PULL_SMALL_DELTA_PX = 10;
export const PULL_LINE_PX = 16;
/** A refresh still running after this long is ended by the next wheel event. */
export const PULL_STUCK_REFRESH_MS = 2000;
export const PULL_INDICATOR_READY_PX = 60;
export const PULL_INDICATOR_FULL_TURN_PX = 80;
export const PULL_INDICATOR_MAX_DEGREES = 270;

/** WheelEvent.deltaMode values. */
export const DELTA_PIXEL = 0;
export const DELTA_LINE = 1;
export const DELTA_PAGE = 2;

export interface PullState {
  /** Current pull in px, 0 to PULL_MAX_PX. */
  pull: number;
  refreshing: boolean;
}

/** What the gesture needs to know of one wheel event. */
export interface WheelInput {
  deltaY: number;
  deltaMode: number;
  /** The list's scroll position when the event arrived. */
  scrollTop: number;
  /** The height one page of scrolling means (the list's visible height). */
  pageHeight: number;
}

export interface PullClock {
  now(): number;
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export const browserClock: PullClock = {
  now: () => performance.now(),
  setTimeout: (run, ms) => setTimeout(run, ms),
  clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

/** The vertical delta of a wheel event in pixels. */
export function wheelDeltaPx(deltaY: number, deltaMode: number, pageHeight: number): number {
  if (deltaMode === DELTA_LINE) return deltaY * PULL_LINE_PX;
  if (deltaMode === DELTA_PAGE) return deltaY * pageHeight;
  return deltaY;
}

/** Rotation and opacity of the indicator's arrow while pulling. */
export function indicatorArrow(pull: number): { degrees: number; opacity: number } {
  return {
    degrees: Math.min(pull / PULL_INDICATOR_FULL_TURN_PX, 1) * PULL_INDICATOR_MAX_DEGREES,
    opacity: pull >= PULL_INDICATOR_READY_PX ? 1 : 0.6,
  };
}

interface RunningRefresh {
  startedAt: number;
  loaded: boolean;
  timer: unknown;
}

export class PullGesture {
  private state: PullState = { pull: 0, refreshing: false };
  private largestPull = 0;
  private lastEventAt: number | null = null;
  private settleTimer: unknown = null;
  private refresh: RunningRefresh | null = null;
  private cooldownSince: number | null = null;
  private suppressInertia = false;
  private disposed = false;

  constructor(
    /** The reload; a promise it answers is waited for. */
    private readonly onRefresh: () => unknown,
    private readonly onChange: (state: PullState) => void,
    private readonly clock: PullClock = browserClock,
  ) {}

  get current(): PullState {
    return this.state;
  }

  /** Handles one wheel event; true when the list's own scrolling must be cancelled. */
  wheel(input: WheelInput): boolean {
    if (this.disposed) return false;
    const delta = wheelDeltaPx(input.deltaY, input.deltaMode, input.pageHeight);
    const pulling = input.scrollTop <= 0 && delta < 0;
    const small = Math.abs(delta) <= PULL_SMALL_DELTA_PX;

    const now = this.clock.now();
    const newGesture = this.lastEventAt === null || now - this.lastEventAt >= PULL_GESTURE_GAP_MS;
    this.lastEventAt = now;
    // Inertia belongs to the swipe that made it; a new gesture is the user again.
    if (newGesture) this.suppressInertia = false;

    if (this.cooldownSince !== null) {
      if (newGesture) {
        this.cooldownSince = null;
      } else if (now - this.cooldownSince > PULL_COOLDOWN_MS && small) {
        this.cooldownSince = null;
        this.suppressInertia = true;
      }
    }

    if (this.refresh !== null) {
      const running = now - this.refresh.startedAt;
      if ((this.refresh.loaded && running >= PULL_MIN_SPINNER_MS) || running > PULL_STUCK_REFRESH_MS) {
        this.finishRefresh();
        if (!newGesture) this.cooldownSince = now;
      }
      if (this.refresh !== null) return pulling;
    }

    if (this.cooldownSince !== null) return pulling;

    if (pulling) {
      if (this.suppressInertia) {
        if (small) return true;
        this.suppressInertia = false;
      }
      const pull = Math.min(PULL_MAX_PX, this.state.pull + -delta * PULL_RESISTANCE);
      this.largestPull = Math.max(this.largestPull, pull);
      this.set({ pull, refreshing: false });
      if (pull >= PULL_MAX_PX) {
        this.startRefresh();
      } else {
        this.cancelSettle();
        this.settleTimer = this.clock.setTimeout(() => this.settle(), PULL_SETTLE_MS);
      }
      return true;
    }

    if (delta > 0 && this.state.pull > 0) {
      this.cancelSettle();
      this.largestPull = 0;
      this.set({ pull: 0, refreshing: false });
    }
    return false;
  }

  /** Stops watching: cancels the timers and ends a running refresh. */
  dispose(): void {
    if (this.disposed) return;
    this.cancelSettle();
    if (this.refresh !== null) this.clock.clearTimeout(this.refresh.timer);
    this.refresh = null;
    this.disposed = true;
    if (this.state.pull !== 0 || this.state.refreshing) this.set({ pull: 0, refreshing: false });
  }

  private settle(): void {
    this.settleTimer = null;
    const reached = this.largestPull >= PULL_TRIGGER_PX;
    this.largestPull = 0;
    if (reached) this.startRefresh();
    else this.set({ pull: 0, refreshing: false });
  }

  private startRefresh(): void {
    this.cancelSettle();
    this.largestPull = 0;
    const refresh: RunningRefresh = { startedAt: this.clock.now(), loaded: false, timer: null };
    this.refresh = refresh;
    this.set({ pull: Math.max(this.state.pull, PULL_TRIGGER_PX), refreshing: true });
    void this.reload(refresh);
  }

  private async reload(refresh: RunningRefresh): Promise<void> {
    try {
      await this.onRefresh();
    } catch {
      // A failed reload ends the spinner like one that worked.
    }
    if (this.refresh !== refresh) return;
    refresh.loaded = true;
    const left = Math.max(0, PULL_MIN_SPINNER_MS - (this.clock.now() - refresh.startedAt));
    refresh.timer = this.clock.setTimeout(() => {
      if (this.refresh !== refresh) return;
      this.finishRefresh();
      this.cooldownSince = this.clock.now();
    }, left);
  }

  private finishRefresh(): void {
    if (this.refresh !== null) this.clock.clearTimeout(this.refresh.timer);
    this.refresh = null;
    this.set({ pull: 0, refreshing: false });
  }

  private cancelSettle(): void {
    if (this.settleTimer === null) return;
    this.clock.clearTimeout(this.settleTimer);
    this.settleTimer = null;
  }

  private set(next: PullState): void {
    if (next.pull === this.state.pull && next.refreshing === this.state.refreshing) return;
    this.state = next;
    this.onChange(next);
  }
}
