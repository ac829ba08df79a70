// The gallery's zoom and pan arithmetic, apart from the element it moves.
export const GALLERY_MAX_ZOOM = 5;
export const GALLERY_ZOOM_STEP = 1.25;
export const GALLERY_DOUBLE_CLICK_ZOOM = 3;
/** At or below this the photo snaps back to its own size. */
export const GALLERY_ZOOM_SNAP = 1.01;

export interface Point {
  x: number;
  y: number;
}

export interface ZoomState {
  scale: number;
  pan: Point;
}
