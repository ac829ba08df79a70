// The mounted message list's scrolling: it applies the rules of
// scrollRules.ts to the scrolling element and the windowed list. It keeps
// the list on the newest message while the user is there, asks for pages
// near the edges, pulls at the top while an older page loads, counts the
// messages that arrive while the user reads further up, and jumps to a
// message with a highlight. One per mounted view; reset on a channel switch.
import type { VirtualListHandle } from "../widgets/VirtualList";
import { createStore, type Store } from "../widgets/createStore";
import {
  afterOlderInserted,
  clampFor,
  distanceFromBottom,
  endJump,
  initialScrollState,
  isScrollKey,
  jumpTick,
  loadTriggers,
  offsetAfterResize,
  onMessagesChanged,
  onScrollEvent,
  onWheel,
  pinsOnListChange,
  SCROLL,
  settleStep,
  startJump,
  type PagingFlags,
  type ScrollMetrics,
  type ScrollState,
} from "./scrollRules";

/** What the view draws of the scrolling. */
export interface ScrollView {
  showButton: boolean;
  newCount: number;
  highlightedId: string | null;
  /** Less than 240 px from the top. */
  nearTop: boolean;
  /** An older page is loading from this list's trigger. */
  clamped: boolean;
}

const FRESH_VIEW: ScrollView = { showButton: false, newCount: 0, highlightedId: null, nearTop: false, clamped: false };

export interface ListFlags extends PagingFlags {
  detached: boolean;
}

interface Identified {
  id: string;
}

export interface ListScrollDeps {
  flags(): ListFlags;
  loadOlder(): Promise<void>;
  loadNewer(): Promise<void>;
  reloadLatest(): Promise<void>;
  loadJumpWindow(messageId: string): Promise<void>;
  /** The display-list index of a message, or -1 when it is not loaded. */
  indexOf(messageId: string): number;
  now?: () => number;
  frame?: (callback: () => void) => void;
}

const SPRING = `transform ${SCROLL.springMs}ms cubic-bezier(0.2, 0.7, 0.3, 1.1)`;

function nextFrame(callback: () => void): void {
  requestAnimationFrame(() => callback());
}

export class ListScroller {
  readonly view: Store<ScrollView> = createStore<ScrollView>(FRESH_VIEW);
  private state: ScrollState = initialScrollState();
  /** The first load runs: no counting and no pinning by message changes until its page is at the bottom. */
  private firstLoad = true;
  /** A jump window is loading: the list it brings is not an arrival at the bottom. */
  private jumpLoading = false;
  private jumping: string | null = null;
  private element: HTMLElement | null = null;
  private list: VirtualListHandle | null = null;
  private visibleHeight = 0;
  private settleDeadline = 0;
  private settling = false;
  private repinQueued = false;
  private pullTimer: ReturnType<typeof setTimeout> | null = null;
  private springTimer: ReturnType<typeof setTimeout> | null = null;
  private highlightTimer: ReturnType<typeof setTimeout> | null = null;
  private recentreTimer: ReturnType<typeof setInterval> | null = null;
  /** Bumped by each reset, so that frames and awaits of the channel before do nothing. */
  private epoch = 0;
  private readonly now: () => number;
  private readonly frame: (callback: () => void) => void;

  constructor(private readonly deps: ListScrollDeps) {
    this.now = deps.now ?? (() => performance.now());
    this.frame = deps.frame ?? nextFrame;
  }

  /** Whether a change of the rows or their heights keeps the list at its bottom (read by the list before paint). */
  readonly holdsEnd = (): boolean => pinsOnListChange(this.state);

  /** Installs the listeners on the scrolling element; answers their removal. */
  attach(list: VirtualListHandle): () => void {
    const element = list.element();
    if (element === null) return () => {};
    this.element = element;
    this.list = list;
    this.visibleHeight = element.clientHeight;
    const interacted = () => {
      this.state = { ...this.state, userInteracted: true };
    };
    const onKey = (event: KeyboardEvent) => {
      const target = event.target instanceof HTMLElement ? event.target : null;
      if (isScrollKey(event.key, target)) interacted();
    };
    const onWheelEvent = (event: WheelEvent) => {
      interacted();
      this.wheel(event);
    };
    const onMedia = () => this.repinSoon();
    element.addEventListener("wheel", onWheelEvent, { passive: false });
    element.addEventListener("touchstart", interacted, { passive: true });
    element.addEventListener("mousedown", interacted);
    window.addEventListener("keydown", onKey);
    // Media events do not bubble: caught on the way down.
    for (const type of ["load", "error", "loadedmetadata"]) element.addEventListener(type, onMedia, true);
    const resize = new ResizeObserver(() => this.resized());
    resize.observe(element);
    const mutations = new MutationObserver(() => this.repinSoon());
    mutations.observe(element, { childList: true, subtree: true, characterData: true });
    let attached = true;
    void document.fonts?.ready.then(() => {
      if (attached) this.repinSoon();
    });
    return () => {
      attached = false;
      element.removeEventListener("wheel", onWheelEvent);
      element.removeEventListener("touchstart", interacted);
      element.removeEventListener("mousedown", interacted);
      window.removeEventListener("keydown", onKey);
      for (const type of ["load", "error", "loadedmetadata"]) element.removeEventListener(type, onMedia, true);
      resize.disconnect();
      mutations.disconnect();
      this.stopTimers();
      this.clearPull();
      if (this.element === element) {
        this.element = null;
        this.list = null;
      }
    };
  }

  /** The channel switch: everything back to a fresh list that sticks to its bottom. */
  reset(): void {
    this.epoch += 1;
    this.stopTimers();
    this.clearPull();
    this.state = initialScrollState();
    this.firstLoad = true;
    this.jumpLoading = false;
    this.jumping = null;
    this.settling = false;
    this.view.set(FRESH_VIEW);
  }

  private metrics(): ScrollMetrics | null {
    const element = this.element;
    if (element === null) return null;
    return { scrollTop: element.scrollTop, scrollHeight: element.scrollHeight, clientHeight: element.clientHeight };
  }

  private publish(): void {
    const { showButton, newCount, nearTop } = this.state;
    const clamped = this.state.clamp !== null;
    const view = this.view.get();
    if (
      view.showButton !== showButton ||
      view.newCount !== newCount ||
      view.nearTop !== nearTop ||
      view.clamped !== clamped
    )
      this.view.update({ showButton, newCount, nearTop, clamped });
  }

  private setOffset(top: number): void {
    this.list?.scrollToOffset(top);
    const element = this.element;
    // The code's own corrections are never the user scrolling up.
    if (element !== null) this.state = { ...this.state, lastScrollTop: element.scrollTop };
  }

  private toEnd(): void {
    this.list?.scrollToEnd();
    const element = this.element;
    if (element !== null) this.state = { ...this.state, lastScrollTop: element.scrollTop };
  }

  /** A scroll event of the list (`own` for the list's own corrections). */
  readonly scrolled = (_top: number, own: boolean): void => {
    const metrics = this.metrics();
    if (metrics === null) return;
    const now = this.now();
    const before = own ? { ...this.state, lastScrollTop: metrics.scrollTop } : this.state;
    const result = onScrollEvent(before, metrics, now);
    this.state = result.state;
    if (result.setScrollTop !== null) this.setOffset(result.setScrollTop);
    this.publish();
    const triggers = loadTriggers(this.metrics() ?? metrics, this.deps.flags(), this.state, now);
    if (triggers.older) void this.loadOlder();
    if (triggers.newer) void this.deps.loadNewer();
  };

  private async loadOlder(): Promise<void> {
    const flags = this.deps.flags();
    if (flags.loadingOlder || !flags.hasMore) return;
    const epoch = this.epoch;
    this.state = { ...this.state, clamp: clampFor(this.element?.scrollTop ?? 0) };
    this.publish();
    try {
      await this.deps.loadOlder();
    } finally {
      if (epoch === this.epoch) {
        this.state = { ...this.state, clamp: null };
        this.releasePull();
        this.publish();
      }
    }
  }

  private wheel(event: WheelEvent): void {
    const metrics = this.metrics();
    if (metrics === null) return;
    const decision = onWheel(this.state, metrics, event.deltaY, this.now());
    if (decision.loadOlder) void this.loadOlder();
    if (decision.loadNewer) void this.deps.loadNewer();
    if (decision.cancel) event.preventDefault();
    if (decision.wheelBlockUntil !== null) this.state = { ...this.state, wheelBlockUntil: decision.wheelBlockUntil };
    if (decision.pull !== null) this.pull(decision.pull);
  }

  private content(): HTMLElement | null {
    const first = this.element?.firstElementChild;
    return first instanceof HTMLElement ? first : null;
  }

  private pull(offset: number): void {
    this.state = { ...this.state, pullOffset: offset };
    const content = this.content();
    if (content !== null) {
      content.style.transition = "none";
      content.style.transform = `translateY(${offset}px)`;
    }
    if (this.pullTimer !== null) clearTimeout(this.pullTimer);
    this.pullTimer = setTimeout(() => {
      this.pullTimer = null;
      this.releasePull();
    }, SCROLL.pullReleaseMs);
  }

  /** The pull springs back. */
  releasePull(): void {
    if (this.state.pullOffset === 0) return;
    this.state = { ...this.state, pullOffset: 0 };
    const content = this.content();
    if (content === null) return;
    content.style.transition = SPRING;
    content.style.transform = "translateY(0px)";
    if (this.springTimer !== null) clearTimeout(this.springTimer);
    this.springTimer = setTimeout(() => {
      this.springTimer = null;
      if (this.state.pullOffset !== 0) return;
      content.style.transition = "";
      content.style.transform = "";
    }, SCROLL.springCleanupMs);
  }

  private clearPull(): void {
    this.state = { ...this.state, pullOffset: 0 };
    const content = this.content();
    if (content === null) return;
    content.style.transition = "";
    content.style.transform = "";
  }

  /**
   * After the view committed a new display list (its layout effect, after
   * the list's own corrections and before paint). `prepended` when older
   * messages were inserted above.
   */
  listChanged(
    previous: { items: readonly Identified[]; messages: readonly Identified[] },
    next: { items: readonly Identified[]; messages: readonly Identified[] },
    prepended: boolean,
  ): void {
    const metrics = this.metrics();
    if (metrics === null) return;
    const now = this.now();
    if (prepended) {
      // The list has already held the rows in view; the arithmetic here only
      // needs the offset it chose, so the anchor is stated relative to it.
      const previousTop = this.state.lastScrollTop;
      const anchor = {
        scrollTop: previousTop,
        scrollHeight: metrics.scrollHeight - (metrics.scrollTop - previousTop),
      };
      this.state = afterOlderInserted(this.state, anchor, metrics, now).state;
      this.releasePullVisual();
      this.publish();
      return;
    }
    if (next.messages !== previous.messages) {
      if (this.firstLoad) {
        if (next.messages.length > 0) this.afterFrame(() => this.scrollToBottom());
      } else if (!this.jumpLoading) {
        const result = onMessagesChanged(this.state, previous.messages, next.messages);
        this.state = result.state;
        if (result.scrollToBottom) this.scrollToBottom();
      }
    }
    if (next.items.length < previous.items.length && now >= this.state.buttonFrozenUntil) {
      this.state = { ...this.state, showButton: distanceFromBottom(metrics) > SCROLL.stickPx };
    }
    this.publish();
  }

  private releasePullVisual(): void {
    if (this.state.pullOffset !== 0) this.releasePull();
    else {
      const content = this.content();
      if (content !== null && content.style.transform !== "" && this.springTimer === null) this.clearPull();
    }
  }

  /** The first load has finished: its page goes to the bottom, then arrivals count. */
  initialLoadDone(hasMessages: boolean): void {
    this.afterFrame(() => {
      if (hasMessages) this.scrollToBottom();
      this.firstLoad = false;
    });
  }

  private afterFrame(callback: () => void): void {
    const epoch = this.epoch;
    this.frame(() => {
      if (epoch === this.epoch) callback();
    });
  }

  /** Pins the list to the bottom now and holds it there while the content settles. */
  readonly scrollToBottom = (): void => {
    this.state = { ...this.state, stick: true };
    this.toEnd();
    this.afterFrame(() => {
      if (this.state.stick) this.toEnd();
    });
    this.settleDeadline = this.now() + SCROLL.settleMs;
    if (this.settling) return;
    this.settling = true;
    const epoch = this.epoch;
    const step = () => {
      if (epoch !== this.epoch) return;
      const metrics = this.metrics();
      if (metrics === null) {
        this.settling = false;
        return;
      }
      const next = settleStep(this.state, distanceFromBottom(metrics), this.now(), this.settleDeadline);
      if (next.kind === "done") {
        this.settling = false;
        if (next.warn && this.state.stick) console.warn("[scroll] the list did not settle at its bottom");
        return;
      }
      if (next.kind === "repin") this.toEnd();
      this.frame(step);
    };
    this.frame(step);
  };

  /** Content grew without a list change: re-pin on the next frame, and the one after when still off. */
  private repinSoon(): void {
    if (!pinsOnListChange(this.state) || this.repinQueued) return;
    this.repinQueued = true;
    this.afterFrame(() => {
      this.repinQueued = false;
      if (!pinsOnListChange(this.state)) return;
      this.toEnd();
      this.afterFrame(() => {
        const metrics = this.metrics();
        if (metrics !== null && pinsOnListChange(this.state) && distanceFromBottom(metrics) > 1) this.toEnd();
      });
    });
  }

  private resized(): void {
    const element = this.element;
    if (element === null) return;
    const height = element.clientHeight;
    const old = this.visibleHeight;
    this.visibleHeight = height;
    if (old === 0 || old === height) return;
    if (!this.state.stick) this.setOffset(offsetAfterResize(element.scrollTop, old, height, this.state.prepending));
    this.repinSoon();
  }

  /** The send paths' "bring the end into view", smoothly on the next frame. */
  readonly scrollToEndSoon = (): void => {
    this.afterFrame(() => this.smoothToEnd());
  };

  private smoothToEnd(): void {
    const element = this.element;
    if (element === null) return;
    element.scrollTo({ top: element.scrollHeight, behavior: "smooth" });
  }

  /** The scroll-to-bottom button. */
  async clickScrollButton(): Promise<void> {
    if (this.deps.flags().detached) {
      const epoch = this.epoch;
      await this.deps.reloadLatest();
      if (epoch !== this.epoch) return;
      this.state = { ...this.state, newCount: 0 };
      this.publish();
      this.afterFrame(() => this.scrollToBottom());
      return;
    }
    this.smoothToEnd();
    this.state = { ...this.state, newCount: 0 };
    this.publish();
  }

  private highlight(messageId: string, durationMs: number): void {
    if (this.highlightTimer !== null) clearTimeout(this.highlightTimer);
    this.view.update({ highlightedId: messageId });
    this.highlightTimer = setTimeout(() => {
      this.highlightTimer = null;
      if (this.view.get().highlightedId === messageId) this.view.update({ highlightedId: null });
    }, durationMs);
  }

  private show(messageId: string, durationMs: number): boolean {
    const index = this.deps.indexOf(messageId);
    if (index < 0 || this.list === null) return false;
    this.state = startJump(this.state, this.now());
    this.list.scrollToIndex(index, "center");
    this.highlight(messageId, durationMs);
    if (this.recentreTimer !== null) clearInterval(this.recentreTimer);
    let tick = 0;
    this.recentreTimer = setInterval(() => {
      tick += 1;
      if (jumpTick(tick, this.state.userInteracted) === "stop") {
        if (this.recentreTimer !== null) clearInterval(this.recentreTimer);
        this.recentreTimer = null;
        const metrics = this.metrics();
        if (metrics !== null) this.state = endJump(this.state, metrics);
        this.publish();
        return;
      }
      const at = this.deps.indexOf(messageId);
      if (at >= 0) this.list?.scrollToIndex(at, "center");
    }, SCROLL.jumpTickMs);
    return true;
  }

  /** Shows a message in the middle of the list, loading the window around it when it is not loaded. */
  async jumpToMessage(messageId: string, options: { durationMs?: number } = {}): Promise<boolean> {
    const durationMs = options.durationMs ?? SCROLL.highlightMs;
    if (this.show(messageId, durationMs)) return true;
    const epoch = this.epoch;
    this.state = { ...this.state, stick: false };
    this.jumpLoading = true;
    this.jumping = messageId;
    try {
      await this.deps.loadJumpWindow(messageId);
      // Two frames: the window is committed and laid out.
      await new Promise<void>((resolve) => this.frame(() => this.frame(resolve)));
    } catch (error) {
      console.error("[JUMP] failed:", error);
      return false;
    } finally {
      if (epoch === this.epoch) {
        this.jumpLoading = false;
        this.jumping = null;
      }
    }
    if (epoch !== this.epoch) return false;
    return this.show(messageId, durationMs);
  }

  /** The message a jump is loading the window of, if any. */
  jumpingTo(): string | null {
    return this.jumping;
  }

  private stopTimers(): void {
    for (const timer of [this.pullTimer, this.springTimer, this.highlightTimer])
      if (timer !== null) clearTimeout(timer);
    if (this.recentreTimer !== null) clearInterval(this.recentreTimer);
    this.pullTimer = null;
    this.springTimer = null;
    this.highlightTimer = null;
    this.recentreTimer = null;
  }
}
