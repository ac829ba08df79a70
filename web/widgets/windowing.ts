// The arithmetic of a windowed list: where each row sits, which rows a
// viewport shows, where to scroll to bring a row into view, and where to
// scroll so that the rows in view stay put when rows change above them.
// Pure, so that the component only renders what these answers say.

export interface RowLayout {
  readonly count: number;
  /** Height of all rows together. */
  readonly total: number;
  top(index: number): number;
  height(index: number): number;
  /** The row covering offset `y`, clamped to the first and last row; -1 for an empty list. */
  indexAt(y: number): number;
}

/** First row index (inclusive) to last (exclusive). */
export interface RowRange {
  start: number;
  end: number;
}

export type ScrollAlign = "auto" | "start" | "center" | "end";

/** A row seen at the top edge, and how far the view had scrolled past its top. */
interface AnchorRow {
  key: string;
  offset: number;
}

/**
 * The rows in view when it was taken, top first: after a change the first
 * of them that is still listed holds the view in place.
 */
export interface Anchor {
  rows: AnchorRow[];
}

function clamp(value: number, low: number, high: number): number {
  return Math.min(Math.max(value, low), high);
}

export function fixedLayout(count: number, rowHeight: number): RowLayout {
  return {
    count,
    total: count * rowHeight,
    top: (index) => index * rowHeight,
    height: () => rowHeight,
    indexAt: (y) => (count === 0 ? -1 : clamp(Math.floor(y / rowHeight), 0, count - 1)),
  };
}

/**
 * Rows of their own heights: a measured row has its measurement, any other
 * the estimate, until it has been rendered and measured. The row tops are
 * written into `tops` when it holds them all (a list re-laid out on every
 * measurement reuses its buffers instead of making one per change); the
 * layout reads it for as long as it is used.
 */
export function measuredLayout(
  keys: readonly string[],
  measured: ReadonlyMap<string, number>,
  estimate: number,
  tops: Float64Array = new Float64Array(keys.length + 1),
): RowLayout {
  const count = keys.length;
  if (tops.length < count + 1) throw new RangeError("the tops buffer is shorter than the rows");
  tops[0] = 0;
  for (let i = 0; i < count; i++) tops[i + 1] = tops[i] + (measured.get(keys[i]) ?? estimate);
  return {
    count,
    total: tops[count],
    top: (index) => tops[index],
    height: (index) => tops[index + 1] - tops[index],
    indexAt(y) {
      if (count === 0) return -1;
      // The last row whose top is at or above y.
      let low = 0;
      let high = count - 1;
      while (low < high) {
        const middle = (low + high + 1) >> 1;
        if (tops[middle] <= y) low = middle;
        else high = middle - 1;
      }
      return low;
    },
  };
}

/**
 * Two buffers for the row tops, taken in turn so that the layout the list
 * committed last stays intact while the next one is built; a buffer grows
 * by doubling, so a list that grows page by page reallocates rarely.
 */
export class TopsBuffers {
  private readonly buffers: Float64Array[] = [new Float64Array(0), new Float64Array(0)];
  private committed: Float64Array | null = null;

  /** A buffer for `size` tops that is not the committed layout's. */
  take(size: number): Float64Array {
    const at = this.buffers[0] === this.committed ? 1 : 0;
    let buffer = this.buffers[at];
    if (buffer.length < size) {
      buffer = new Float64Array(Math.max(size, 2 * buffer.length, 64));
      this.buffers[at] = buffer;
    }
    return buffer;
  }

  /** The buffer of the layout now on screen. */
  commit(buffer: Float64Array | null): void {
    this.committed = buffer;
  }
}

/** The highest scroll offset: the last row's bottom at the viewport's bottom. */
export function maxScrollTop(layout: RowLayout, viewportHeight: number): number {
  return Math.max(0, layout.total - viewportHeight);
}

/** The rows that meet the viewport, widened by `overscan` rows on each side. */
export function visibleRange(layout: RowLayout, scrollTop: number, viewportHeight: number, overscan: number): RowRange {
  if (layout.count === 0) return { start: 0, end: 0 };
  const top = clamp(scrollTop, 0, maxScrollTop(layout, viewportHeight));
  const first = layout.indexAt(top);
  let last = layout.indexAt(top + viewportHeight);
  // A row that starts exactly at the bottom edge is not in view.
  if (last > first && layout.top(last) >= top + viewportHeight) last -= 1;
  return { start: Math.max(0, first - overscan), end: Math.min(layout.count, last + 1 + overscan) };
}

/**
 * The scroll offset that shows row `index` (clamped to the rows): at the
 * top, centre or bottom of the viewport, or for "auto" the least movement
 * that brings it fully into view (none when it already is).
 */
export function scrollTopForIndex(
  layout: RowLayout,
  index: number,
  viewportHeight: number,
  currentScrollTop: number,
  align: ScrollAlign = "auto",
): number {
  if (layout.count === 0) return 0;
  const row = clamp(Math.trunc(index), 0, layout.count - 1);
  const top = layout.top(row);
  const bottom = top + layout.height(row);
  let target: number;
  switch (align) {
    case "start":
      target = top;
      break;
    case "end":
      target = bottom - viewportHeight;
      break;
    case "center":
      target = (top + bottom - viewportHeight) / 2;
      break;
    case "auto":
      if (top < currentScrollTop || bottom - top > viewportHeight) target = top;
      else if (bottom > currentScrollTop + viewportHeight) target = bottom - viewportHeight;
      else target = currentScrollTop;
      break;
  }
  return clamp(target, 0, maxScrollTop(layout, viewportHeight));
}

/**
 * Notes the rows in view before a change. At offset 0 there is nothing to
 * hold unless `anchorAtTop`: a list that is at its top stays there, so that
 * rows arriving above (a newest-first list) come into view.
 */
export function captureAnchor(
  layout: RowLayout,
  keyOf: (index: number) => string,
  scrollTop: number,
  viewportHeight: number,
  anchorAtTop: boolean,
): Anchor | null {
  if (layout.count === 0 || (scrollTop <= 0 && !anchorAtTop)) return null;
  const range = visibleRange(layout, scrollTop, viewportHeight, 0);
  const rows: AnchorRow[] = [];
  for (let i = range.start; i < range.end; i++) rows.push({ key: keyOf(i), offset: scrollTop - layout.top(i) });
  return { rows };
}

/**
 * The scroll offset that puts the anchor's first surviving row where it was
 * on screen, in the changed layout; null when none of its rows is listed
 * any more (the view is left where it is).
 */
export function anchoredScrollTop(
  layout: RowLayout,
  anchor: Anchor,
  indexOfKey: (key: string) => number,
  viewportHeight: number,
): number | null {
  for (const row of anchor.rows) {
    const index = indexOfKey(row.key);
    if (index < 0) continue;
    // A row that shrank below the part scrolled past still starts the view.
    const within = Math.min(row.offset, layout.height(index));
    return clamp(layout.top(index) + within, 0, maxScrollTop(layout, viewportHeight));
  }
  return null;
}

/**
 * Rows were added above the previous first row (older history arrived
 * above): only the first rows of the new list can be the added ones, so a
 * removed first row or a list replaced as a whole is not such a change.
 */
export function rowsAddedAbove<T>(
  previous: readonly T[],
  next: readonly T[],
  same: (a: T, b: T) => boolean = Object.is,
): boolean {
  if (previous.length === 0 || next.length <= previous.length) return false;
  const limit = next.length - previous.length;
  for (let i = 1; i <= limit; i++) if (same(next[i], previous[0])) return true;
  return false;
}
