// Drag selection over the message list in selection mode: a press on a row
// starts a drag, the row under the pointer extends it while the button is
// held, and a pointer resting near the list's top or bottom edge scrolls
// the list a little every frame, selecting the rows that come under it.
import { useCallback, useEffect, useLayoutEffect, useRef, type PointerEvent as ReactPointerEvent } from "react";

import { currentZoom } from "../appearance/fontScale";
import type { ChatViewStore } from "./chatViewStore";
import { autoScrollStep, dragOver, endDrag, startDrag, type DragState } from "./selection";

const ROW_SELECTOR = ".message-row.selectable";
const ROW_ID_PREFIX = "msg-";

export interface DragSelectionOptions {
  view: ChatViewStore;
  /** The selectable ids in display order. */
  order: readonly string[];
  /** The list's scrolling element. */
  listElement: () => HTMLElement | null;
}

function rowIdOf(row: Element): string | null {
  return row.id.startsWith(ROW_ID_PREFIX) ? row.id.slice(ROW_ID_PREFIX.length) : null;
}

/**
 * The selectable row at height `y` of the list, or the nearest one: the
 * pointer may rest on the gap between rows, on a day separator, or beyond
 * the list's edge while it scrolls.
 */
function rowNear(list: HTMLElement, y: number): string | null {
  const edges = list.getBoundingClientRect();
  const at = Math.min(Math.max(y, edges.top), edges.bottom);
  let nearest: { id: string; distance: number } | null = null;
  for (const row of list.querySelectorAll(ROW_SELECTOR)) {
    const id = rowIdOf(row);
    if (id === null) continue;
    const box = row.getBoundingClientRect();
    const distance = at < box.top ? box.top - at : at > box.bottom ? at - box.bottom : 0;
    if (nearest === null || distance < nearest.distance) nearest = { id, distance };
    if (distance === 0) break;
  }
  return nearest?.id ?? null;
}

/** The handler for a press on a row of the list; everything after the press is followed on the document. */
export function useDragSelection({ view, order, listElement }: DragSelectionOptions) {
  const latest = useRef({ order, listElement });
  useLayoutEffect(() => {
    latest.current = { order, listElement };
  });
  const lastAnchor = useRef<string | null>(null);
  /** Ends the drag in progress, if any. */
  const stop = useRef<(() => void) | null>(null);

  // Leaving selection mode forgets the anchor and ends a drag.
  useEffect(
    () =>
      view.subscribe(() => {
        if (view.get().selectionMode) return;
        lastAnchor.current = null;
        stop.current?.();
      }),
    [view],
  );
  useEffect(() => () => stop.current?.(), []);

  return useCallback(
    (event: ReactPointerEvent) => {
      if (event.button !== 0 || !view.get().selectionMode) return;
      const row = (event.target as Element).closest(ROW_SELECTOR);
      const pressedId = row === null ? null : rowIdOf(row);
      if (pressedId === null || !latest.current.order.includes(pressedId)) return;
      // Not prevented: the list learns from the mouse press that the user
      // holds it, and lets go of its bottom when the drag scrolls it. The
      // rows select no text (their style) and start no native drag.
      stop.current?.();

      const doc = (event.target as Element).ownerDocument;
      const win = doc.defaultView ?? window;
      let drag: DragState = startDrag(
        pressedId,
        { shift: event.shiftKey, toggle: event.ctrlKey || event.metaKey },
        view.get().selectedIds,
        lastAnchor.current,
        latest.current.order,
      );
      // The pointer in the units of the rows' boxes: WebKitGTK reports pointer
      // positions in window pixels and boxes in the body's zoomed CSS pixels.
      const zoom = currentZoom(doc);
      let pointer = { x: event.clientX / zoom, y: event.clientY / zoom };
      let frame = 0;

      const applyRowUnderPointer = () => {
        const list = latest.current.listElement();
        if (list === null) return;
        const id = rowNear(list, pointer.y);
        if (id === null) return;
        const step = dragOver(drag, id, latest.current.order);
        if (step === null) return;
        drag = step.drag;
        view.update({ selectedIds: step.selection });
      };
      const scrollFrame = () => {
        frame = win.requestAnimationFrame(scrollFrame);
        const list = latest.current.listElement();
        if (list === null) return;
        const step = autoScrollStep(pointer.x, pointer.y, list.getBoundingClientRect());
        if (step === 0) return;
        const before = list.scrollTop;
        list.scrollTop = before + step;
        if (list.scrollTop !== before) applyRowUnderPointer();
      };
      const onMove = (move: PointerEvent) => {
        pointer = { x: move.clientX / zoom, y: move.clientY / zoom };
        applyRowUnderPointer();
      };
      const end = () => {
        doc.removeEventListener("pointermove", onMove);
        doc.removeEventListener("pointerup", onUp);
        doc.removeEventListener("pointercancel", end);
        win.cancelAnimationFrame(frame);
        stop.current = null;
      };
      const onUp = (up: PointerEvent) => {
        if (up.button !== 0) return;
        end();
        const result = endDrag(drag, latest.current.order);
        lastAnchor.current = result.lastAnchorId;
        if (result.selection !== null && view.get().selectionMode) view.update({ selectedIds: result.selection });
      };

      doc.addEventListener("pointermove", onMove);
      doc.addEventListener("pointerup", onUp);
      doc.addEventListener("pointercancel", end);
      frame = win.requestAnimationFrame(scrollFrame);
      stop.current = end;
    },
    [view],
  );
}
