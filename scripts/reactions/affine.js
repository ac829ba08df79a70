// 2-D affine matrices as [a, b, c, d, e, f], mapping (x, y) to
// (a x + c y + e, b x + d y + f), the same layout as SVG's matrix().

/** @typedef {[number, number, number, number, number, number]} Matrix */
/** @typedef {[number, number]} Point */

/** @type {Matrix} */
export const IDENTITY = [1, 0, 0, 1, 0, 0];

/**
 * The matrix that applies `second` after `first`.
 * @param {Matrix} first
 * @param {Matrix} second
 * @returns {Matrix}
 */
export function compose(first, second) {
  const [a1, b1, c1, d1, e1, f1] = first;
  const [a2, b2, c2, d2, e2, f2] = second;
  return [
    a2 * a1 + c2 * b1,
    b2 * a1 + d2 * b1,
    a2 * c1 + c2 * d1,
    b2 * c1 + d2 * d1,
    a2 * e1 + c2 * f1 + e2,
    b2 * e1 + d2 * f1 + f2,
  ];
}

/**
 * @param {Matrix} m
 * @returns {Matrix}
 */
export function invert(m) {
  const [a, b, c, d, e, f] = m;
  const det = a * d - b * c;
  if (Math.abs(det) < 1e-12) throw new Error("singular transform");
  return [d / det, -b / det, -c / det, a / det, (c * f - d * e) / det, (b * e - a * f) / det];
}

/**
 * @param {Matrix} m
 * @param {Point} p
 * @returns {Point}
 */
export function applyPoint(m, [x, y]) {
  return [m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]];
}

/**
 * The linear part only, for tangents that are offsets from a vertex.
 * @param {Matrix} m
 * @param {Point} v
 * @returns {Point}
 */
export function applyVector(m, [x, y]) {
  return [m[0] * x + m[2] * y, m[1] * x + m[3] * y];
}

/**
 * @param {number} degrees
 * @param {number} [cx]
 * @param {number} [cy]
 * @returns {Matrix}
 */
export function rotation(degrees, cx = 0, cy = 0) {
  const r = (degrees * Math.PI) / 180;
  const cos = Math.cos(r);
  const sin = Math.sin(r);
  return [cos, sin, -sin, cos, cx - cos * cx + sin * cy, cy - sin * cx - cos * cy];
}

/**
 * An SVG transform attribute as one matrix.
 * @param {string | undefined} text
 * @returns {Matrix}
 */
export function parseTransform(text) {
  /** @type {Matrix} */
  let m = IDENTITY;
  if (!text) return m;
  for (const [, name, args] of text.matchAll(/(\w+)\s*\(([^)]*)\)/g)) {
    const n = (args.match(/-?(?:\d+\.?\d*|\.\d+)(?:e[-+]?\d+)?/gi) ?? []).map(Number);
    /** @type {Matrix} */
    let step;
    switch (name) {
      case "matrix":
        step = /** @type {Matrix} */ (n);
        break;
      case "translate":
        step = [1, 0, 0, 1, n[0], n[1] ?? 0];
        break;
      case "scale":
        step = [n[0], 0, 0, n[1] ?? n[0], 0, 0];
        break;
      case "rotate":
        step = rotation(n[0], n[1] ?? 0, n[2] ?? 0);
        break;
      case "skewX":
        step = [1, 0, Math.tan((n[0] * Math.PI) / 180), 1, 0, 0];
        break;
      case "skewY":
        step = [1, Math.tan((n[0] * Math.PI) / 180), 0, 1, 0, 0];
        break;
      default:
        throw new Error(`unknown transform ${name}`);
    }
    // The list reads outermost first: each later step applies before the earlier ones.
    m = compose(step, m);
  }
  return m;
}

/**
 * Splits the linear part into rotate(before) · scale(sx, sy) · rotate(after),
 * read right to left as SVG does (rotate by `after` first). A reflection
 * shows as a negative sy.
 * @param {Matrix} m
 * @returns {{ before: number, sx: number, sy: number, after: number }} angles in degrees
 */
export function decompose(m) {
  const [a, b, c, d] = m;
  // Closed-form SVD of [[a, c], [b, d]].
  const e = (a + d) / 2;
  const f = (a - d) / 2;
  const g = (b - c) / 2;
  const h = (b + c) / 2;
  const q = Math.hypot(e, g);
  const r = Math.hypot(f, h);
  const a1 = Math.atan2(h, f);
  const a2 = Math.atan2(g, e);
  const theta = (a2 - a1) / 2;
  const phi = (a2 + a1) / 2;
  const deg = 180 / Math.PI;
  return { before: phi * deg, sx: q + r, sy: q - r, after: theta * deg };
}
