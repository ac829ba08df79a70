// The geometry of dragging a category row to a new place: when a press
// becomes a drag, how far apart the rows are, where the row would land and
// how the rows in between make room.

/** A press must move this far vertically before it is a drag, so a slightly shaky click still renames. */
export const DRAG_START_PX = 5;

/** The row height assumed when a lone row cannot be measured. */
const FALLBACK_ROW_HEIGHT_PX = 56;
/** The gap between rows, added to a lone row's height. */
const ROW_GAP_PX = 8;

export function isDragStart(pressY: number, pointerY: number): boolean {
  return Math.abs(pointerY - pressY) >= DRAG_START_PX;
}

/**
 * The distance from one row's top to the next: measured between the first
 * two rows, or for a single row its height (or the fallback) plus the gap.
 */
export function rowPitch(rowTops: readonly number[], firstRowHeight: number | null): number {
  const [first, second] = rowTops;
  if (first !== undefined && second !== undefined) return second - first;
  const height = firstRowHeight !== null && firstRowHeight > 0 ? firstRowHeight : FALLBACK_ROW_HEIGHT_PX;
  return height + ROW_GAP_PX;
}

/** The first row whose middle (top plus half a pitch) lies below the pointer, else the last row. */
export function dropTarget(rowTops: readonly number[], pitch: number, pointerY: number): number {
  const index = rowTops.findIndex((top) => top + pitch / 2 > pointerY);
  return index >= 0 ? index : rowTops.length - 1;
}

/**
 * How far a row that is not dragged moves to make room: the rows between
 * the source and the target move one pitch towards the source's old place.
 */
export function rowShift(index: number, source: number, target: number, pitch: number): number {
  if (source < target && index > source && index <= target) return -pitch;
  if (target < source && index >= target && index < source) return pitch;
  return 0;
}

/** The list with the item at `from` moved to `to`; null when the move does nothing or leaves the list. */
export function movedList<T>(items: readonly T[], from: number, to: number): T[] | null {
  if (from === to || from < 0 || from >= items.length || to < 0 || to >= items.length) return null;
  const next = [...items];
  const [moved] = next.splice(from, 1);
  if (moved === undefined) return null;
  next.splice(to, 0, moved);
  return next;
}
