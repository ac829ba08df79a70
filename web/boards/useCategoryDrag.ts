// Dragging a category row with the pointer: the press becomes a drag once
// it has moved far enough, the row follows the pointer, the rows in between
// make room, and the release hands the move on.
import {
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type PointerEvent as ReactPointerEvent,
  type RefObject,
} from "react";

import { dropTarget, isDragStart, rowPitch, rowShift } from "./categoryDrag";

export interface CategoryDrag {
  source: number;
  target: number;
  /** The pointer's vertical distance from the press. */
  offset: number;
  pitch: number;
}

/** Presses on these never start a drag: they are buttons of their own. */
const NOT_A_DRAG = ".board-category-drag, .board-category-delete";
const ROW = ".board-category-row";

export function useCategoryDrag(list: RefObject<HTMLElement | null>, onDrop: (from: number, to: number) => void) {
  const [drag, setDrag] = useState<CategoryDrag | null>(null);
  const latestDrop = useRef(onDrop);
  useLayoutEffect(() => {
    latestDrop.current = onDrop;
  });
  const justDragged = useRef(false);
  // Ends a press still in progress (the dialog closing under it).
  const endPress = useRef<(() => void) | null>(null);
  useEffect(() => () => endPress.current?.(), []);

  const pressRow = (index: number) => (event: ReactPointerEvent<HTMLElement>) => {
    if (event.button !== 0) return;
    if (event.target instanceof Element && event.target.closest(NOT_A_DRAG) !== null) return;
    endPress.current?.();
    const pressY = event.clientY;
    let measured: { tops: number[]; pitch: number; target: number } | null = null;
    let userSelectBefore = "";

    const move = (moved: PointerEvent) => {
      if (measured === null) {
        if (!isDragStart(pressY, moved.clientY)) return;
        const rows = [...(list.current?.querySelectorAll<HTMLElement>(ROW) ?? [])];
        const tops = rows.map((row) => row.getBoundingClientRect().top);
        const first = rows[0]?.getBoundingClientRect().height ?? null;
        measured = { tops, pitch: rowPitch(tops, first), target: index };
        userSelectBefore = document.body.style.userSelect;
        document.body.style.userSelect = "none";
      }
      measured.target = dropTarget(measured.tops, measured.pitch, moved.clientY);
      setDrag({ source: index, target: measured.target, offset: moved.clientY - pressY, pitch: measured.pitch });
    };
    const finish = (drop: boolean) => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", release);
      window.removeEventListener("pointercancel", cancel);
      endPress.current = null;
      if (measured === null) return;
      document.body.style.userSelect = userSelectBefore;
      setDrag(null);
      // The click this release produces is the drag's end, not a click on the name.
      justDragged.current = true;
      window.setTimeout(() => {
        justDragged.current = false;
      }, 0);
      if (drop && measured.target !== index) latestDrop.current(index, measured.target);
    };
    const release = () => finish(true);
    const cancel = () => finish(false);
    endPress.current = cancel;
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", release);
    window.addEventListener("pointercancel", cancel);
  };

  /** True (once) for the click that ends a drag. */
  const clickEndsDrag = (): boolean => {
    const was = justDragged.current;
    justDragged.current = false;
    return was;
  };

  /** The vertical move of row `index` while a drag is on. */
  const shiftOf = (index: number): number => {
    if (drag === null) return 0;
    if (index === drag.source) return drag.offset;
    return rowShift(index, drag.source, drag.target, drag.pitch);
  };

  return { drag, pressRow, clickEndsDrag, shiftOf };
}
