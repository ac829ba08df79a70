// The photo cropper's arithmetic. Sizes are in pixels: "image" sizes are
// those of the working canvas, "view" sizes those of the square on screen.

export const CROP_LIMITS = {
  /** Longest side of the working copy of the picked image. */
  maxSourceSide: 2048,
  /** Side of the square JPEG produced. */
  outputSide: 800,
  minZoom: 1,
  maxZoom: 5,
  /** Zoom factor per wheel notch. */
  zoomStep: 1.08,
  jpegQuality: 0.85,
} as const;

export interface Size {
  width: number;
  height: number;
}

/** Offset of the image centre from the view centre. */
export interface Offset {
  x: number;
  y: number;
}

/** A square cut from the working canvas. */
export interface SourceSquare {
  x: number;
  y: number;
  side: number;
}

/** The working canvas size: scaled so the longest side is at most 2048, whole pixels. */
export function workingSize(image: Size): Size {
  const factor = Math.min(1, CROP_LIMITS.maxSourceSide / Math.max(image.width, image.height));
  return { width: Math.round(image.width * factor), height: Math.round(image.height * factor) };
}

/** Side of the square view for a window of this size. */
export function cropViewSide(windowWidth: number, windowHeight: number): number {
  return Math.max(200, Math.min(420, windowWidth - 80, windowHeight - 220));
}

/** The scale at zoom 1: the image's shorter side fills the view. */
export function coverScale(image: Size, view: number): number {
  return view / Math.min(image.width, image.height);
}

function clampAxis(value: number, limit: number): number {
  return Math.min(limit, Math.max(-limit, value));
}

/** Keeps the image covering the view at `scale`. */
export function clampOffset(offset: Offset, image: Size, scale: number, view: number): Offset {
  const limitX = Math.max((image.width * scale - view) / 2, 0);
  const limitY = Math.max((image.height * scale - view) / 2, 0);
  // Adding 0 turns a clamped -0 into 0.
  return { x: clampAxis(offset.x, limitX) + 0, y: clampAxis(offset.y, limitY) + 0 };
}

/** One wheel notch: scrolling up zooms in, anything else zooms out; 1 to 5. */
export function wheelZoom(zoom: number, deltaY: number): number {
  const next = deltaY < 0 ? zoom * CROP_LIMITS.zoomStep : zoom / CROP_LIMITS.zoomStep;
  return Math.min(CROP_LIMITS.maxZoom, Math.max(CROP_LIMITS.minZoom, next));
}

/** The square of the working canvas that the view shows, which becomes the output. */
export function sourceSquare(image: Size, view: number, zoom: number, offset: Offset): SourceSquare {
  const scale = coverScale(image, view) * zoom;
  const side = view / scale;
  return {
    x: image.width / 2 - offset.x / scale - side / 2,
    y: image.height / 2 - offset.y / scale - side / 2,
    side,
  };
}

/** Where the image is drawn in the view (top-left corner and size). */
export function imagePlacement(image: Size, view: number, zoom: number, offset: Offset): Offset & Size {
  const scale = coverScale(image, view) * zoom;
  const width = image.width * scale;
  const height = image.height * scale;
  return { x: view / 2 + offset.x - width / 2, y: view / 2 + offset.y - height / 2, width, height };
}
