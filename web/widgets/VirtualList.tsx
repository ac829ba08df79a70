// A scrolling list that renders only the rows in and near its viewport, so
// that a list of ten thousand rows lays out as fast as one of twenty. Rows
// are keyed (a re-sorted row keeps its element), may share one fixed
// height or have their own (measured once rendered, estimated until then),
// and the rows in view stay put when rows change above them.
import clsx from "clsx";
import {
  useCallback,
  useImperativeHandle,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type ReactNode,
  type Ref,
} from "react";
import { flushSync } from "react-dom";

import "./VirtualList.css";
import {
  anchoredScrollTop,
  captureAnchor,
  fixedLayout,
  maxScrollTop,
  rowsAddedAbove,
  measuredLayout,
  scrollTopForIndex,
  TopsBuffers,
  visibleRange,
  type Anchor,
  type RowLayout,
  type ScrollAlign,
} from "./windowing";

export type { ScrollAlign } from "./windowing";

export interface VirtualListHandle {
  /** Scrolls so that row `index` (clamped to the rows) is in view, following its measurement once rendered. */
  scrollToIndex(index: number, align?: ScrollAlign): void;
  /** Scrolls to an offset in px (clamped to the rows). */
  scrollToOffset(top: number): void;
  /** Scrolls to the last row's bottom. */
  scrollToEnd(): void;
  /** The scrolling element, once mounted. */
  element(): HTMLDivElement | null;
}

export interface VirtualListProps {
  count: number;
  /**
   * The row's stable identity. Keep the function the same between renders
   * while the rows are unchanged: a new function means new rows.
   */
  keyOf: (index: number) => string;
  renderRow: (index: number) => ReactNode;
  /** Every row has this height in px; rows are then never measured. */
  rowHeight?: number;
  /** Height in px assumed for a row of its own height until it has been measured. */
  estimatedRowHeight?: number;
  /** Rows rendered beyond each edge of the viewport. */
  overscan?: number;
  /**
   * Also hold the rows in view when the list is scrolled to its very top
   * (older history loaded above). By default a list at its top stays at its
   * top, so that rows arriving above come into view.
   */
  anchorAtTop?: boolean;
  /**
   * Asked on every change of the rows, their heights or the viewport: while
   * it answers true the list stays scrolled to its last row (a conversation
   * following its newest message). Rows added above the first one (older
   * history) hold the rows in view instead.
   */
  holdEnd?: () => boolean;
  /** Empty space in px after the last row (for what is laid over the list's end). */
  endSpace?: number;
  /** After each scroll event; `own` when the list made the scroll itself (a correction, not the user). */
  onScrolled?: (scrollTop: number, own: boolean) => void;
  className?: string;
  role?: string;
  "aria-label"?: string;
  ref?: Ref<VirtualListHandle>;
}

const DEFAULT_ESTIMATE = 48;
const DEFAULT_OVERSCAN = 4;

/** What the last commit laid out, for the scroll handler and the next commit's correction. */
interface Committed {
  layout: RowLayout;
  keys: readonly string[];
  anchor: Anchor | null;
  viewport: number;
}

/** A jump not yet settled: rows measured after it can still move its target. */
interface PendingJump {
  index: number;
  align: ScrollAlign;
  keys: readonly string[];
}

function measure(entry: ResizeObserverEntry): number {
  // The border box in the element's own CSS px; unlike the client rectangle
  // it does not scale with a zoomed ancestor, and neither does scrollTop.
  const size = entry.borderBoxSize?.[0]?.blockSize;
  return size ?? (entry.target as HTMLElement).offsetHeight;
}

/** Drops the measurements of rows that left the list, once they outnumber the rows. */
function prune(sizes: Map<string, number>, keys: readonly string[]): void {
  if (sizes.size <= 2 * keys.length) return;
  const listed = new Set(keys);
  for (const key of [...sizes.keys()]) if (!listed.has(key)) sizes.delete(key);
}

export function VirtualList({
  count,
  keyOf,
  renderRow,
  rowHeight,
  estimatedRowHeight = DEFAULT_ESTIMATE,
  overscan = DEFAULT_OVERSCAN,
  anchorAtTop = false,
  holdEnd,
  endSpace = 0,
  onScrolled,
  className,
  role,
  "aria-label": ariaLabel,
  ref,
}: VirtualListProps) {
  const scroller = useRef<HTMLDivElement>(null);
  const [scrollTop, setScrollTop] = useState(0);
  const [viewport, setViewport] = useState(0);
  // The measurements are kept in one map, changed in place, and the version
  // tells the layout to follow: a copy per measured row would make a map of
  // every row's height for each row scrolled into view.
  const [measured] = useState(() => new Map<string, number>());
  const [measuredVersion, setMeasuredVersion] = useState(0);
  const [topsBuffers] = useState(() => new TopsBuffers());
  const committed = useRef<Committed | null>(null);
  const jump = useRef<PendingJump | null>(null);
  /** The offset this list last scrolled to itself; a scroll event elsewhere is the user's. */
  const ownScroll = useRef<number | null>(null);

  const keys = useMemo(() => Array.from({ length: count }, (_, i) => keyOf(i)), [count, keyOf]);
  const fixed = rowHeight !== undefined;
  const { rowsLayout, tops } = useMemo(() => {
    if (fixed) return { rowsLayout: fixedLayout(keys.length, rowHeight), tops: null };
    const buffer = topsBuffers.take(keys.length + 1);
    return { rowsLayout: measuredLayout(keys, measured, estimatedRowHeight, buffer), tops: buffer };
    // The version stands for the measurements, which change in place.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [fixed, keys, rowHeight, measured, measuredVersion, estimatedRowHeight, topsBuffers]);
  // Space after the last row counts as part of the rows' height, so that the
  // end of the list is the end of that space.
  const layout = useMemo<RowLayout>(
    () => (endSpace > 0 ? { ...rowsLayout, total: rowsLayout.total + endSpace } : rowsLayout),
    [rowsLayout, endSpace],
  );

  const scrollTo = useCallback((element: HTMLDivElement, top: number) => {
    element.scrollTop = top;
    ownScroll.current = top;
    setScrollTop(top);
  }, []);

  // Before paint: hold the view (or a pending jump) across a change of the
  // rows, then note what is in view for the next change. The offsets come
  // from state, not from the page, so that a commit does not force a layout.
  useLayoutEffect(() => {
    const element = scroller.current;
    if (element === null) return;
    const previous = committed.current;
    let top = scrollTop;
    if (previous !== null && (previous.layout !== layout || previous.viewport !== viewport)) {
      if (jump.current !== null && jump.current.keys !== keys) jump.current = null;
      let target: number | null = null;
      if (jump.current !== null) {
        target = scrollTopForIndex(layout, jump.current.index, viewport, top, jump.current.align);
      } else if (holdEnd?.() === true && !(previous.keys !== keys && rowsAddedAbove(previous.keys, keys))) {
        target = maxScrollTop(layout, viewport);
      } else if (previous.anchor !== null && previous.layout !== layout) {
        target = anchoredScrollTop(layout, previous.anchor, (key) => keys.indexOf(key), viewport);
      }
      if (target !== null && Math.abs(target - top) >= 0.5) {
        scrollTo(element, target);
        top = target;
      }
    }
    committed.current = {
      layout,
      keys,
      viewport,
      anchor: captureAnchor(layout, (i) => keys[i], top, viewport, anchorAtTop),
    };
    topsBuffers.commit(tops);
    // Rows that left the list need no measurement (they are measured again if they come back).
    prune(measured, keys);
  }, [layout, tops, topsBuffers, measured, keys, scrollTop, viewport, anchorAtTop, holdEnd, scrollTo]);

  useLayoutEffect(() => {
    const element = scroller.current;
    if (element === null) return;
    setViewport(element.clientHeight);
    const observer = new ResizeObserver(() => setViewport(element.clientHeight));
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  // One observer for every rendered row of its own height. The update is
  // flushed inside the observer's callback, which runs before paint, so a
  // newly measured row never shows at its estimated place.
  const rowObserver = useMemo(() => {
    if (fixed || typeof ResizeObserver === "undefined") return null;
    return new ResizeObserver((entries) => {
      let changed = false;
      for (const entry of entries) {
        const key = (entry.target as HTMLElement).dataset.rowKey;
        if (key === undefined) continue;
        const size = measure(entry);
        if (Math.abs((measured.get(key) ?? -1) - size) < 0.5) continue;
        measured.set(key, size);
        changed = true;
      }
      if (!changed) return;
      flushSync(() => setMeasuredVersion((version) => version + 1));
    });
  }, [fixed, measured]);
  useLayoutEffect(() => () => rowObserver?.disconnect(), [rowObserver]);

  useImperativeHandle(
    ref,
    () => ({
      scrollToIndex(index, align = "auto") {
        const element = scroller.current;
        const current = committed.current;
        if (element === null || current === null) return;
        // Rows of their own height may be measured differently once rendered there: follow them.
        jump.current = fixed ? null : { index, align, keys: current.keys };
        const target = scrollTopForIndex(current.layout, index, element.clientHeight, element.scrollTop, align);
        scrollTo(element, target);
      },
      scrollToOffset(top) {
        const element = scroller.current;
        const current = committed.current;
        if (element === null || current === null) return;
        jump.current = null;
        scrollTo(element, Math.min(Math.max(0, top), maxScrollTop(current.layout, element.clientHeight)));
      },
      scrollToEnd() {
        const element = scroller.current;
        const current = committed.current;
        if (element === null || current === null) return;
        jump.current = null;
        scrollTo(element, maxScrollTop(current.layout, element.clientHeight));
      },
      element: () => scroller.current,
    }),
    [fixed, scrollTo],
  );

  const onScroll = () => {
    const element = scroller.current;
    if (element === null) return;
    const top = element.scrollTop;
    const own = ownScroll.current !== null && Math.abs(top - ownScroll.current) < 1;
    if (!own) jump.current = null;
    ownScroll.current = null;
    const current = committed.current;
    // Noted now, in case the rows change before this scroll has been rendered.
    if (current !== null) {
      current.anchor = captureAnchor(current.layout, (i) => current.keys[i], top, viewport, anchorAtTop);
    }
    setScrollTop(top);
    onScrolled?.(top, own);
  };

  const range = visibleRange(layout, scrollTop, viewport, overscan);
  const rows: ReactNode[] = [];
  for (let index = range.start; index < range.end; index++) {
    const key = keys[index];
    rows.push(
      <VirtualRow key={key} rowKey={key} top={layout.top(index)} height={rowHeight} observer={rowObserver}>
        {renderRow(index)}
      </VirtualRow>,
    );
  }

  return (
    <div
      ref={scroller}
      className={clsx("virtual-list", className)}
      role={role}
      aria-label={ariaLabel}
      onScroll={onScroll}
    >
      <div className="virtual-list-content" style={{ height: layout.total }}>
        {rows}
      </div>
    </div>
  );
}

interface VirtualRowProps {
  rowKey: string;
  top: number;
  /** Fixed height, or undefined for a measured row. */
  height: number | undefined;
  observer: ResizeObserver | null;
  children: ReactNode;
}

function VirtualRow({ rowKey, top, height, observer, children }: VirtualRowProps) {
  const element = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const node = element.current;
    if (node === null || observer === null) return;
    observer.observe(node);
    return () => observer.unobserve(node);
  }, [observer]);
  return (
    <div
      ref={element}
      className="virtual-list-row"
      data-row-key={rowKey}
      style={{ transform: `translateY(${top}px)`, height }}
    >
      {children}
    </div>
  );
}
