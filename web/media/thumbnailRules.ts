// The arithmetic of a video's poster frame: where to look, how dark a frame
// is, and how large the picture is made.

/** A frame scoring below this is too dark to stand for the video. */
export const DARKNESS_THRESHOLD = 40;
export const THUMBNAIL_LONG_SIDE = 480;
export const THUMBNAIL_QUALITY = 0.85;
export const THUMBNAIL_FALLBACK_QUALITY = 0.8;
export const THUMBNAIL_TIMEOUT_MS = 15_000;
/** About this many pixels are sampled per frame, whatever its size. */
const SAMPLED_PIXELS = 5000;

/**
 * The times tried in order: 10, 25, 50 and 75 % of the duration, then 1 s,
 * kept inside the clip and without repeats. Unknown duration: 0 and 1.
 */
export function thumbnailSeekPoints(duration: number): number[] {
  const d = Number.isFinite(duration) && duration > 0 ? duration : 0;
  const last = Math.max(d - 0.05, 0);
  const points: number[] = [];
  for (const wanted of [0.1 * d, 0.25 * d, 0.5 * d, 0.75 * d, 1]) {
    const point = d > 0 ? Math.min(Math.max(wanted, 0), last) : wanted;
    if (point < 0 || points.includes(point)) continue;
    points.push(point);
  }
  return points;
}

/**
 * Mean brightness plus twice its standard deviation over every k-th pixel
 * of RGBA data: a black frame scores near 0, a flat grey one its grey, and
 * a dark frame with some detail more than its mean.
 */
export function darknessScore(rgba: ArrayLike<number>, width: number, height: number): number {
  const step = Math.max(4, Math.floor((width * height) / SAMPLED_PIXELS));
  const pixels = Math.min(width * height, Math.floor(rgba.length / 4));
  let count = 0;
  let sum = 0;
  let sumOfSquares = 0;
  for (let pixel = 0; pixel < pixels; pixel += step) {
    const at = pixel * 4;
    const brightness = ((rgba[at] ?? 0) + (rgba[at + 1] ?? 0) + (rgba[at + 2] ?? 0)) / 3;
    count += 1;
    sum += brightness;
    sumOfSquares += brightness * brightness;
  }
  if (count === 0) return 0;
  const mean = sum / count;
  const variance = Math.max(0, sumOfSquares / count - mean * mean);
  return mean + 2 * Math.sqrt(variance);
}

/** The size the poster is drawn at: longest side at most 480 px, each side at least 1. */
export function thumbnailSize(width: number, height: number): { width: number; height: number } {
  const longer = Math.max(width, height);
  if (longer <= THUMBNAIL_LONG_SIDE) return { width, height };
  const factor = THUMBNAIL_LONG_SIDE / longer;
  return { width: Math.max(1, Math.round(width * factor)), height: Math.max(1, Math.round(height * factor)) };
}
