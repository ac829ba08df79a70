// Where the minimised call tile sits: the four corners of the window, the
// clamp that keeps a dragged tile inside the margins, and the corner a
// dropped tile snaps to.

export type Corner = "tl" | "tr" | "bl" | "br";

export interface Point {
  x: number;
  y: number;
}

export interface Size {
  width: number;
  height: number;
}

export const MINI_CALL_SIZE: Size = { width: 180, height: 240 };
export const MINI_CALL_MARGIN = 16;
export const MINI_CALL_DRAG_THRESHOLD = 4;
export const FIRST_CORNER: Corner = "tr";

/** The tile's top-left point in `corner` of a window of `window` size. */
export function cornerPosition(corner: Corner, window: Size): Point {
  const left = corner === "tl" || corner === "bl";
  const top = corner === "tl" || corner === "tr";
  return {
    x: left ? MINI_CALL_MARGIN : window.width - MINI_CALL_SIZE.width - MINI_CALL_MARGIN,
    y: top ? MINI_CALL_MARGIN : window.height - MINI_CALL_SIZE.height - MINI_CALL_MARGIN,
  };
}

function clampAxis(value: number, windowLength: number, tileLength: number): number {
  const low = MINI_CALL_MARGIN;
  const high = windowLength - tileLength - MINI_CALL_MARGIN;
  // A window too small for both margins leaves the axis free.
  if (high < low) return value;
  return Math.min(Math.max(value, low), high);
}

/** `position` kept between the margin and the far margin on each axis that has room for both. */
export function clampTilePosition(position: Point, window: Size): Point {
  return {
    x: clampAxis(position.x, window.width, MINI_CALL_SIZE.width),
    y: clampAxis(position.y, window.height, MINI_CALL_SIZE.height),
  };
}

/** The corner of the window quarter that holds the centre of a tile whose top-left is `position`. */
export function snapCorner(position: Point, window: Size): Corner {
  const top = position.y + MINI_CALL_SIZE.height / 2 < window.height / 2;
  const left = position.x + MINI_CALL_SIZE.width / 2 < window.width / 2;
  if (top) return left ? "tl" : "tr";
  return left ? "bl" : "br";
}

/** A press that moved this far on either axis is a drag, not a click. */
export function isDrag(moved: Point): boolean {
  return Math.abs(moved.x) >= MINI_CALL_DRAG_THRESHOLD || Math.abs(moved.y) >= MINI_CALL_DRAG_THRESHOLD;
}
