// The gallery's zoom and pan arithmetic, apart from the element it moves.
// Scale 1 is the photo at its contained size; the pan is in the page's CSS
// pixels, measured from the centre of the zoom container.
export const GALLERY_MAX_ZOOM = 5;
export const GALLERY_ZOOM_STEP = 1.25;
export const GALLERY_DOUBLE_CLICK_ZOOM = 3;
/** At or below this the photo snaps back to its own size. */
export const GALLERY_ZOOM_SNAP = 1.01;
/** Scale change per pixel of Ctrl/Cmd + wheel. */
export const GALLERY_WHEEL_FACTOR = 0.005;

export interface Point {
  x: number;
  y: number;
}

export interface Size {
  width: number;
  height: number;
}

export interface ZoomState {
  scale: number;
  pan: Point;
}

export const UNZOOMED: ZoomState = { scale: 1, pan: { x: 0, y: 0 } };

/** What the pan clamp needs to know of the photo on screen. */
export interface PhotoGeometry {
  container: Size;
  /** The photo element's laid-out box. */
  element: Size;
  /** The picture's own size; zero while unknown. */
  natural: Size;
  /** Rotation of the photo in degrees. */
  rotation: number;
}

export function clampZoom(target: number): number {
  if (Number.isNaN(target)) return 1;
  return Math.min(GALLERY_MAX_ZOOM, Math.max(1, target));
}

export function isZoomed(scale: number): boolean {
  return scale > GALLERY_ZOOM_SNAP;
}

/** The scale a Ctrl/Cmd + wheel turn asks for: down (positive) enlarges. */
export function wheelTarget(scale: number, deltaY: number): number {
  return scale * (1 + deltaY * GALLERY_WHEEL_FACTOR);
}

/** The pan that keeps `anchor` where it is while the scale changes by `ratio`. */
export function anchoredPan(anchor: Point, pan: Point, ratio: number): Point {
  return { x: anchor.x * (1 - ratio) + pan.x * ratio, y: anchor.y * (1 - ratio) + pan.y * ratio };
}

/** The part of the element the picture fills under contain fit. */
export function containedSize(element: Size, natural: Size): Size {
  if (natural.width <= 0 || natural.height <= 0) return element;
  const fit = Math.min(element.width / natural.width, element.height / natural.height);
  return { width: natural.width * fit, height: natural.height * fit };
}

function isQuarterTurn(rotation: number): boolean {
  const turned = ((rotation % 360) + 360) % 360;
  return turned === 90 || turned === 270;
}

/** How far the pan may go to either side at `scale`; null when the photo has no size yet. */
export function panLimits(scale: number, photo: PhotoGeometry | null): Point | null {
  if (photo === null || photo.element.width <= 0 || photo.element.height <= 0) return null;
  const contained = containedSize(photo.element, photo.natural);
  const shown = isQuarterTurn(photo.rotation) ? { width: contained.height, height: contained.width } : contained;
  return {
    x: Math.max(0, (scale * shown.width - photo.container.width) / 2),
    y: Math.max(0, (scale * shown.height - photo.container.height) / 2),
  };
}

function clampAxis(value: number, limit: number): number {
  // A limit of 0 gives +0 for either side (never -0 in a transform).
  return Math.min(limit, Math.max(-limit, value)) + 0;
}

export function clampPan(pan: Point, limits: Point | null): Point {
  if (limits === null) return pan;
  return { x: clampAxis(pan.x, limits.x), y: clampAxis(pan.y, limits.y) };
}

/**
 * The zoom after asking for `target` at `anchor` (zoom coordinates, the
 * centre when absent), or null when the request is ignored: enlarging
 * waits until the photo allows actions.
 */
export function zoomToward(
  state: ZoomState,
  target: number,
  options: { anchor?: Point; actionsAllowed: boolean; photo: PhotoGeometry | null },
): ZoomState | null {
  if (target > 1 && !options.actionsAllowed) return null;
  const scale = clampZoom(target);
  if (!isZoomed(scale)) return UNZOOMED;
  const pan = anchoredPan(options.anchor ?? { x: 0, y: 0 }, state.pan, scale / state.scale);
  return { scale, pan: clampPan(pan, panLimits(scale, options.photo)) };
}

/** The same state with its pan clamped again (the photo turned or changed size). */
export function reclamp(state: ZoomState, photo: PhotoGeometry | null): ZoomState {
  if (!isZoomed(state.scale)) return UNZOOMED;
  return { scale: state.scale, pan: clampPan(state.pan, panLimits(state.scale, photo)) };
}

/**
 * The pan while dragging. Pointer travel comes in window pixels and the pan
 * is in the page's zoomed CSS pixels: dividing by the page zoom keeps the
 * grabbed point under the pointer at every font scale.
 */
export function draggedPan(start: Point, from: Point, to: Point, pageZoom: number): Point {
  return { x: start.x + (to.x - from.x) / pageZoom, y: start.y + (to.y - from.y) / pageZoom };
}

/** The container's box as the engine reports it. */
export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

/**
 * A pointer position (window pixels) in zoom coordinates: CSS pixels from
 * the centre of the untransformed container. Under the body's zoom
 * WebKitGTK reports boxes in the zoomed page's own CSS pixels but pointer
 * positions in window pixels, so the pointer is divided by the page zoom
 * before the centre is taken off. The box already carries the pan's
 * translation; adding the pan back measures from the resting centre.
 */
export function toZoomPoint(box: Box, pointer: Point, pan: Point, pageZoom: number): Point {
  return {
    x: pointer.x / pageZoom - (box.left + box.width / 2) + pan.x,
    y: pointer.y / pageZoom - (box.top + box.height / 2) + pan.y,
  };
}

export type ZoomKey = "in" | "out" | "reset";

export interface ZoomKeyPress {
  key: string;
  code: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
}

const KEYS_BY_CODE: Readonly<Record<string, ZoomKey>> = {
  NumpadAdd: "in",
  NumpadSubtract: "out",
  Numpad0: "reset",
};

const KEYS_BY_KEY: Readonly<Record<string, ZoomKey>> = {
  "+": "in",
  "=": "in",
  "-": "out",
  _: "out",
  "0": "reset",
};

/** Ctrl or Cmd (without Alt) with plus, minus or zero, on the main keys or the keypad. */
export function zoomKey(press: ZoomKeyPress): ZoomKey | null {
  if (!(press.ctrlKey || press.metaKey) || press.altKey) return null;
  return KEYS_BY_CODE[press.code] ?? KEYS_BY_KEY[press.key] ?? null;
}

export function keyTarget(scale: number, key: ZoomKey): number {
  if (key === "in") return scale * GALLERY_ZOOM_STEP;
  if (key === "out") return scale / GALLERY_ZOOM_STEP;
  return 1;
}

/** The container's transform: translated by the pan, then scaled; none at rest. */
export function zoomTransform(state: ZoomState): string {
  if (!isZoomed(state.scale)) return "";
  return `translate(${state.pan.x}px, ${state.pan.y}px) scale(${state.scale})`;
}
