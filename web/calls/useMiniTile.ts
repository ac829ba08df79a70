// The minimised call tile's place and its drag: a press that moves past the
// threshold drags the tile (kept inside the margins), the release snaps it
// to the corner of the quarter holding its centre, and a press that did
// not move is a click (it restores the full view).
import { useCallback, useEffect, useRef, useState, type CSSProperties, type MouseEvent } from "react";

import { currentZoom } from "../appearance/fontScale";
import { CALL_SCREEN_STYLES } from "./callScreenStyles";
import {
  FIRST_CORNER,
  clampTilePosition,
  cornerPosition,
  isDrag,
  snapCorner,
  type Corner,
  type Point,
  type Size,
} from "./miniTile";

export interface MiniTile {
  corner: Corner;
  /** Left, top, the cursor and (when on) the snap animation. */
  style: CSSProperties;
  onMouseDown: (event: MouseEvent) => void;
  /** Called when the tile is shown: the animation waits for the first frame. */
  prepare: () => void;
  /** Back to the first corner, no offset. */
  reset: () => void;
}

interface Press {
  start: Point;
  base: Point;
  moved: boolean;
}

// The window's size and the pointer come in window pixels; the tile is
// placed in the page's CSS pixels, which the body's zoom (the font scale)
// makes larger. Everything here is measured in the latter.
function windowSize(): Size {
  const zoom = currentZoom();
  return { width: window.innerWidth / zoom, height: window.innerHeight / zoom };
}

function pointer(event: { clientX: number; clientY: number }): Point {
  const zoom = currentZoom();
  return { x: event.clientX / zoom, y: event.clientY / zoom };
}

function useWindowSize(): Size {
  const [size, setSize] = useState(windowSize);
  useEffect(() => {
    const onResize = () => setSize(windowSize());
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, []);
  return size;
}

export function useMiniTile(onClick: () => void): MiniTile {
  const size = useWindowSize();
  const [corner, setCorner] = useState<Corner>(FIRST_CORNER);
  const [offset, setOffset] = useState<Point>({ x: 0, y: 0 });
  const [dragging, setDragging] = useState(false);
  const [snap, setSnap] = useState(false);
  const stopPress = useRef<(() => void) | null>(null);
  const frame = useRef(0);
  const click = useRef(onClick);
  useEffect(() => {
    click.current = onClick;
  });
  useEffect(
    () => () => {
      stopPress.current?.();
      cancelAnimationFrame(frame.current);
    },
    [],
  );

  const position = cornerPosition(corner, size);

  const onMouseDown = useCallback(
    (event: MouseEvent) => {
      if (event.button !== 0) return;
      event.preventDefault();
      stopPress.current?.();
      const current = windowSize();
      const press: Press = {
        start: pointer(event),
        base: cornerPosition(corner, current),
        moved: false,
      };
      const move = (moveEvent: globalThis.MouseEvent) => {
        const at = pointer(moveEvent);
        const delta = { x: at.x - press.start.x, y: at.y - press.start.y };
        if (!press.moved && !isDrag(delta)) return;
        press.moved = true;
        setDragging(true);
        setSnap(false);
        const placed = clampTilePosition({ x: press.base.x + delta.x, y: press.base.y + delta.y }, current);
        setOffset({ x: placed.x - press.base.x, y: placed.y - press.base.y });
      };
      const up = (upEvent: globalThis.MouseEvent) => {
        stop();
        if (!press.moved) {
          click.current();
          return;
        }
        const at = pointer(upEvent);
        const delta = { x: at.x - press.start.x, y: at.y - press.start.y };
        const placed = clampTilePosition({ x: press.base.x + delta.x, y: press.base.y + delta.y }, current);
        setCorner(snapCorner(placed, current));
        setOffset({ x: 0, y: 0 });
        setDragging(false);
        setSnap(true);
      };
      const stop = () => {
        document.removeEventListener("mousemove", move);
        document.removeEventListener("mouseup", up);
        stopPress.current = null;
      };
      document.addEventListener("mousemove", move);
      document.addEventListener("mouseup", up);
      stopPress.current = stop;
    },
    [corner],
  );

  const prepare = useCallback(() => {
    setSnap(false);
    cancelAnimationFrame(frame.current);
    frame.current = requestAnimationFrame(() => setSnap(true));
  }, []);

  const reset = useCallback(() => {
    setCorner(FIRST_CORNER);
    setOffset({ x: 0, y: 0 });
  }, []);

  const style: CSSProperties = {
    left: position.x + offset.x,
    top: position.y + offset.y,
    cursor: dragging ? "grabbing" : "grab",
    ...(snap && !dragging ? CALL_SCREEN_STYLES.miniSnap : {}),
  };
  return { corner, style, onMouseDown, prepare, reset };
}
