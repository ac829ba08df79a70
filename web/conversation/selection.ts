// Selection mode's rules as plain functions: which rows can be selected, how
// a press, a drag over rows and the release change the selection, how fast
// the list scrolls while the pointer rests near its edges, and the delete
// request for what is selected. The hook and the bar only apply the answers.
import type { ChatViewStore, DeleteRequest } from "./chatViewStore";
import { isSystem, type RowItem } from "./messageRows";

export type DragMode = "range" | "extend" | "toggle";

export interface DragState {
  /** The row the button was pressed on. */
  startId: string;
  /** The row the applied range starts from. */
  anchorId: string;
  /** The pointer has been over another row since the press. */
  moved: boolean;
  mode: DragMode;
  /** The selection when the press happened. */
  base: ReadonlySet<string>;
  /** In "toggle" mode: the pressed row was selected, so the drag deselects. */
  removing: boolean;
}

export interface PressModifiers {
  shift: boolean;
  /** Ctrl, or Cmd on a Mac keyboard. */
  toggle: boolean;
}

/** The pointer within this many px of the list's top or bottom edge scrolls it. */
export const AUTO_SCROLL_ZONE_PX = 56;
/** The most the list scrolls in one frame. */
export const AUTO_SCROLL_MAX_STEP_PX = 22;

/** The ids that can be selected, in display order: neither items being sent nor system lines. */
export function selectableIds(items: readonly RowItem[]): string[] {
  return items.filter((item) => item.pending === undefined && !isSystem(item)).map((item) => item.id);
}

/** The ids from `a` to `b` inclusive in display order, whichever comes first; empty when either is unlisted. */
export function rangeBetween(order: readonly string[], a: string, b: string): string[] {
  const from = order.indexOf(a);
  const to = order.indexOf(b);
  if (from < 0 || to < 0) return [];
  return order.slice(Math.min(from, to), Math.max(from, to) + 1);
}

/** The drag a press of the main button on `pressedId` starts. */
export function startDrag(
  pressedId: string,
  modifiers: PressModifiers,
  selected: ReadonlySet<string>,
  lastAnchorId: string | null,
  order: readonly string[],
): DragState {
  const base = new Set(selected);
  if (modifiers.shift) {
    const anchorId = lastAnchorId !== null && order.includes(lastAnchorId) ? lastAnchorId : pressedId;
    return { startId: pressedId, anchorId, moved: false, mode: "extend", base, removing: false };
  }
  if (modifiers.toggle) {
    return {
      startId: pressedId,
      anchorId: pressedId,
      moved: false,
      mode: "toggle",
      base,
      removing: base.has(pressedId),
    };
  }
  return { startId: pressedId, anchorId: pressedId, moved: false, mode: "range", base, removing: false };
}

function applyRange(drag: DragState, range: readonly string[]): Set<string> {
  switch (drag.mode) {
    case "range":
      return new Set(range);
    case "extend":
      return new Set([...drag.base, ...range]);
    case "toggle": {
      const next = new Set(drag.base);
      for (const id of range) {
        if (drag.removing) next.delete(id);
        else next.add(id);
      }
      return next;
    }
  }
}

/**
 * The pointer is over `overId` while the button is held. Null while it has
 * not yet left the pressed row (a press that may still be a click);
 * otherwise the drag, now moved, and the selection it makes.
 */
export function dragOver(
  drag: DragState,
  overId: string,
  order: readonly string[],
): { drag: DragState; selection: Set<string> } | null {
  if (!drag.moved && overId === drag.startId) return null;
  const range = rangeBetween(order, drag.anchorId, overId);
  if (range.length === 0) return null;
  return { drag: { ...drag, moved: true }, selection: applyRange(drag, range) };
}

/**
 * The button is released. A drag that moved keeps the selection it made
 * (`selection` null); a press that stayed on its row is a click: "extend"
 * adds the range from the anchor, the other modes toggle the pressed row.
 * The pressed row is the anchor of the next Shift press.
 */
export function endDrag(
  drag: DragState,
  order: readonly string[],
): { selection: Set<string> | null; lastAnchorId: string } {
  const lastAnchorId = drag.startId;
  if (drag.moved) return { selection: null, lastAnchorId };
  if (drag.mode === "extend") {
    return { selection: new Set([...drag.base, ...rangeBetween(order, drag.anchorId, drag.startId)]), lastAnchorId };
  }
  const selection = new Set(drag.base);
  if (selection.has(drag.startId)) selection.delete(drag.startId);
  else selection.add(drag.startId);
  return { selection, lastAnchorId };
}

export interface Edges {
  top: number;
  bottom: number;
  left: number;
  right: number;
}

/**
 * How far the list scrolls this frame for a pointer at (x, y), in the same
 * units as the list's edges: up (negative) near or above the top, down near
 * or below the bottom, faster the deeper the pointer; nothing in the middle
 * or when the pointer is beside the list.
 */
export function autoScrollStep(x: number, y: number, list: Edges): number {
  if (x < list.left || x > list.right) return 0;
  const speed = (depth: number) => Math.ceil(AUTO_SCROLL_MAX_STEP_PX * Math.min(1, depth / AUTO_SCROLL_ZONE_PX));
  const topDepth = list.top + AUTO_SCROLL_ZONE_PX - y;
  if (topDepth > 0) return -speed(topDepth);
  const bottomDepth = y - (list.bottom - AUTO_SCROLL_ZONE_PX);
  if (bottomDepth > 0) return speed(bottomDepth);
  return 0;
}

/** The request to delete the selected messages, or null with nothing selected. */
export function selectionDeleteRequest(
  selectedIds: ReadonlySet<string>,
  items: readonly RowItem[],
  userId: string,
): DeleteRequest | null {
  const chosen = items.filter((item) => selectedIds.has(item.id));
  if (chosen.length === 0) return null;
  return {
    msgIds: chosen.map((item) => item.id),
    hasMine: chosen.some((item) => item.sender_id === userId),
    hasOther: chosen.some((item) => item.sender_id !== userId),
  };
}

/** Leaves selection mode with nothing selected. */
export function leaveSelectionMode(view: ChatViewStore): void {
  view.update({ selectionMode: false, selectedIds: new Set() });
}
