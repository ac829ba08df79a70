// The font scale: the whole interface zoomed in five steps, through the
// body's zoom. `--app-zoom` carries the same factor for layouts that must
// undo it (full-height boxes, pointer positions).

export const FONT_SCALES: readonly number[] = [0.9, 0.95, 1, 1.15, 1.3];

export const FONT_SCALE_KEY = "halvoren_font_scale";

const DECIMAL = /^[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?$/;

/**
 * The step nearest to `x`; on an exact tie (as the engine's numbers
 * compare) the smaller step. A value that is not a number gives 1.
 */
export function snapFontScale(x: number): number {
  if (Number.isNaN(x)) return 1;
  let best = FONT_SCALES[0] ?? 1;
  let bestDistance = Math.abs(x - best);
  for (const step of FONT_SCALES) {
    const distance = Math.abs(x - step);
    if (distance < bestDistance) {
      best = step;
      bestDistance = distance;
    }
  }
  // Far above the last step every distance is Infinity: still the last step.
  return x === Infinity ? (FONT_SCALES[FONT_SCALES.length - 1] ?? 1) : best;
}

function readStored(): string | null {
  try {
    return localStorage.getItem(FONT_SCALE_KEY);
  } catch {
    return null;
  }
}

/** The stored scale, snapped to a step; 1 when absent or not a positive number. */
export function getFontScale(stored: string | null = readStored()): number {
  const text = stored?.trim() ?? "";
  const value = DECIMAL.test(text) ? Number(text) : Number.NaN;
  if (!Number.isFinite(value) || value <= 0) return 1;
  return snapFontScale(value);
}

/** Zooms the body by `x` and publishes it as `--app-zoom`; anything but a positive number is ignored. */
export function applyZoom(x: number, doc: Document = document): void {
  if (!Number.isFinite(x) || x <= 0) return;
  doc.body.style.setProperty("zoom", String(x));
  doc.documentElement.style.setProperty("--app-zoom", String(x));
}

/** Snaps `x` to a step, stores it and applies it. */
export function setFontScale(x: number): void {
  const step = snapFontScale(x);
  try {
    localStorage.setItem(FONT_SCALE_KEY, String(step));
  } catch (error) {
    console.warn("[Font] the font scale could not be stored:", error);
  }
  applyZoom(step);
}

export function applyStoredFontScale(): void {
  applyZoom(getFontScale());
}

/** The body's zoom; pointer positions are divided by it to land in page coordinates. */
export function currentZoom(doc: Document = document): number {
  const value = Number(doc.body?.style.getPropertyValue("zoom") ?? "");
  return Number.isFinite(value) && value > 0 ? value : 1;
}
