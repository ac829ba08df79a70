// Reordering the rows of an editor's list by dragging a row's handle. The
// rows are measured once when the drag starts; while it runs, the dragged
// row follows the pointer and the rows between its place and the target
// slide aside by one row pitch, so the list shows the order a release makes.
import { useCallback, useEffect, useRef, useState, type CSSProperties, type PointerEvent, type RefObject } from "react";

/** Vertical travel before a press on a handle becomes a drag. */
const DRAG_THRESHOLD_PX = 4;
/** The height assumed for a lone row that has none yet. */
const FALLBACK_ROW_HEIGHT_PX = 40;
const ROW_GAP_PX = 4;

const DRAGGED_ROW_SHADOW = "0 6px 16px rgba(0,0,0,0.35)";
const SHIFT_TRANSITION = "transform 0.18s ease";

export interface RowReorderOptions {
  listRef: RefObject<HTMLElement | null>;
  /** Selects the rows inside the list, in their order. */
  rowSelector: string;
  onMove: (from: number, to: number) => void;
}

export interface RowReorder {
  /** The row being dragged, or null. */
  dragIndex: number | null;
  startDrag: (event: PointerEvent, index: number) => void;
  rowStyle: (index: number) => CSSProperties | undefined;
  /** True from a drag's release until the events of that release are handled. */
  justDraggedRef: RefObject<boolean>;
}

interface DragView {
  origin: number;
  target: number;
  offset: number;
  pitch: number;
}

interface PressSession {
  index: number;
  startY: number;
  /** The row tops measured when the drag started; null until then. */
  tops: number[] | null;
  pitch: number;
  target: number;
  savedUserSelect: string;
  stop: () => void;
}

/** The distance from one row's top to the next one's. */
export function rowPitch(rows: readonly Element[]): number {
  if (rows.length >= 2) return rows[1].getBoundingClientRect().top - rows[0].getBoundingClientRect().top;
  const height = rows.length === 1 ? rows[0].getBoundingClientRect().height : 0;
  return (height || FALLBACK_ROW_HEIGHT_PX) + ROW_GAP_PX;
}

/** The first row whose middle lies below the pointer, else the last row. */
export function dropTarget(tops: readonly number[], pitch: number, pointerY: number): number {
  const index = tops.findIndex((top) => top + pitch / 2 > pointerY);
  return index < 0 ? tops.length - 1 : index;
}

/** How far a row other than the dragged one stands aside, in pitches. */
function shiftOf(index: number, origin: number, target: number): number {
  if (target > origin && index > origin && index <= target) return -1;
  if (target < origin && index >= target && index < origin) return 1;
  return 0;
}

export function useRowReorder({ listRef, rowSelector, onMove }: RowReorderOptions): RowReorder {
  const [drag, setDrag] = useState<DragView | null>(null);
  const justDraggedRef = useRef(false);
  const sessionRef = useRef<PressSession | null>(null);
  const onMoveRef = useRef(onMove);
  useEffect(() => {
    onMoveRef.current = onMove;
  }, [onMove]);

  // A list closed in mid-drag leaves no listeners and no page without text selection.
  useEffect(() => () => sessionRef.current?.stop(), []);

  const startDrag = useCallback(
    (event: PointerEvent, index: number) => {
      if (event.button !== 0) return;
      sessionRef.current?.stop();
      const session: PressSession = {
        index,
        startY: event.clientY,
        tops: null,
        pitch: 0,
        target: index,
        savedUserSelect: "",
        stop: () => undefined,
      };

      const onPointerMove = (move: globalThis.PointerEvent) => {
        const offset = move.clientY - session.startY;
        if (session.tops === null) {
          if (Math.abs(offset) < DRAG_THRESHOLD_PX) return;
          const rows = listRef.current ? [...listRef.current.querySelectorAll(rowSelector)] : [];
          session.tops = rows.map((row) => row.getBoundingClientRect().top);
          session.pitch = rowPitch(rows);
          session.savedUserSelect = document.body.style.userSelect;
          document.body.style.userSelect = "none";
        }
        session.target = session.tops.length > 0 ? dropTarget(session.tops, session.pitch, move.clientY) : index;
        setDrag({ origin: index, target: session.target, offset, pitch: session.pitch });
      };

      const detach = () => {
        window.removeEventListener("pointermove", onPointerMove);
        window.removeEventListener("pointerup", onRelease);
        window.removeEventListener("pointercancel", onCancel);
        if (sessionRef.current === session) sessionRef.current = null;
        if (session.tops !== null) document.body.style.userSelect = session.savedUserSelect;
      };

      const onRelease = () => {
        detach();
        if (session.tops === null) return;
        setDrag(null);
        justDraggedRef.current = true;
        setTimeout(() => {
          justDraggedRef.current = false;
        }, 0);
        if (session.target !== session.index) onMoveRef.current(session.index, session.target);
      };

      // A pointer the system took away moves nothing.
      const onCancel = () => {
        detach();
        if (session.tops !== null) setDrag(null);
      };

      session.stop = detach;
      sessionRef.current = session;
      window.addEventListener("pointermove", onPointerMove);
      window.addEventListener("pointerup", onRelease);
      window.addEventListener("pointercancel", onCancel);
    },
    [listRef, rowSelector],
  );

  const rowStyle = useCallback(
    (index: number): CSSProperties | undefined => {
      if (drag === null) return undefined;
      if (index === drag.origin) {
        return {
          transform: `translateY(${drag.offset}px)`,
          position: "relative",
          zIndex: 10,
          transition: "none",
          boxShadow: DRAGGED_ROW_SHADOW,
          opacity: 0.95,
        };
      }
      const shift = shiftOf(index, drag.origin, drag.target);
      return {
        transform: shift === 0 ? "translateY(0)" : `translateY(${shift * drag.pitch}px)`,
        transition: SHIFT_TRANSITION,
      };
    },
    [drag],
  );

  return { dragIndex: drag?.origin ?? null, startDrag, rowStyle, justDraggedRef };
}
