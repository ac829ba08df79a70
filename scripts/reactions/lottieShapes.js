// Flattened SVG shapes as Lottie shape groups: bezier paths with a solid or
// gradient fill, gradients carried in their own coordinates through nested
// group transforms so an elliptical radial gradient stays exact.
import { applyPoint, decompose, invert } from "./affine.js";
import { transformContours } from "./flatten.js";
import { still } from "./motion.js";

/** @typedef {import("./flatten.js").Shape} Shape */
/** @typedef {import("./flatten.js").Paint} Paint */
/** @typedef {import("./flatten.js").Stop} Stop */
/** @typedef {import("./pathData.js").Contour} Contour */

/** @param {number} n */
export const round = (n) => Math.round(n * 100) / 100;
/** @param {[number, number]} p */
const pt = (p) => [round(p[0]), round(p[1])];

/**
 * @param {Contour} contour
 */
export function pathShape(contour) {
  return {
    ty: "sh",
    ks: still(/** @type {never} */ (bezier(contour))),
  };
}

/**
 * @param {Contour} contour
 */
export function bezier(contour) {
  return {
    i: contour.vertices.map((v) => pt(v.i)),
    o: contour.vertices.map((v) => pt(v.o)),
    v: contour.vertices.map((v) => pt(v.v)),
    c: contour.closed,
  };
}

/**
 * A group transform; the animated parts come from `tracks` when given.
 * @param {Partial<Record<"a" | "p" | "s" | "r" | "o", object>>} [tracks]
 */
export function groupTransform(tracks = {}) {
  return {
    ty: "tr",
    p: tracks.p ?? still([0, 0]),
    a: tracks.a ?? still([0, 0]),
    s: tracks.s ?? still([100, 100]),
    r: tracks.r ?? still(0),
    o: tracks.o ?? still(100),
    sk: still(0),
    sa: still(0),
  };
}

/**
 * @param {Stop[]} stops
 */
function gradientStops(stops) {
  const colours = stops.flatMap((s) => [round(s.offset), ...s.color.map((c) => round(c))]);
  const opaque = stops.every((s) => s.opacity === 1);
  const alphas = opaque ? [] : stops.flatMap((s) => [round(s.offset), round(s.opacity)]);
  return { p: stops.length, k: still([...colours, ...alphas]) };
}

/**
 * @param {Shape} shape
 * @param {number} ruleOfFill 1 non-zero, 2 even-odd
 */
function gradientGroup(shape, ruleOfFill) {
  const paint = /** @type {Exclude<Paint, { kind: "solid" }>} */ (shape.paint);
  const m = paint.matrix;
  const parts = decompose(m);
  const uniform = Math.abs(Math.abs(parts.sx) - Math.abs(parts.sy)) < 1e-3 * Math.abs(parts.sx);
  // A gradient that only moves, turns and scales evenly maps straight onto the
  // canvas; any other is drawn in its own coordinates inside groups that undo
  // the difference.
  const local = uniform ? m : [1, 0, 0, 1, 0, 0];
  const contours = uniform ? shape.contours : transformContours(shape.contours, invert(m));
  const base = { ty: "gf", o: still(round(paint.opacity * 100)), r: ruleOfFill, g: gradientStops(paint.stops) };
  let fill;
  if (paint.kind === "radial") {
    const c = applyPoint(/** @type {never} */ (local), [paint.cx, paint.cy]);
    const f = applyPoint(/** @type {never} */ (local), [paint.fx, paint.fy]);
    const r = paint.r * (uniform ? Math.abs(parts.sx) : 1);
    const dist = Math.hypot(f[0] - c[0], f[1] - c[1]);
    fill = {
      ...base,
      t: 2,
      s: still(pt(c)),
      e: still(pt([c[0] + r, c[1]])),
      h: still(round((dist / r) * 100)),
      a: still(round((Math.atan2(f[1] - c[1], f[0] - c[0]) * 180) / Math.PI)),
    };
  } else {
    fill = {
      ...base,
      t: 1,
      s: still(pt(applyPoint(/** @type {never} */ (local), [paint.x1, paint.y1]))),
      e: still(pt(applyPoint(/** @type {never} */ (local), [paint.x2, paint.y2]))),
    };
  }
  const inner = { ty: "gr", it: [...contours.map(pathShape), fill, groupTransform()] };
  if (uniform) return inner;
  const turnLast = { ty: "gr", it: [inner, groupTransform({ r: still(round(parts.after)) })] };
  const scaled = {
    ty: "gr",
    it: [turnLast, groupTransform({ s: still([round(parts.sx * 100), round(parts.sy * 100)]) })],
  };
  return {
    ty: "gr",
    it: [scaled, groupTransform({ p: still(pt([m[4], m[5]])), r: still(round(parts.before)) })],
  };
}

/**
 * @param {Shape} shape
 * @param {Partial<Record<"a" | "p" | "s" | "r" | "o", object>>} [motion] animated transform of this shape
 */
export function shapeGroup(shape, motion) {
  const ruleOfFill = shape.evenOdd ? 2 : 1;
  const paint = shape.paint;
  /** @type {object} */
  let group;
  if (paint.kind === "solid") {
    group = {
      ty: "gr",
      it: [
        ...shape.contours.map(pathShape),
        {
          ty: "fl",
          c: still([...paint.color.map((c) => round(c)), 1]),
          o: still(round(paint.opacity * 100)),
          r: ruleOfFill,
        },
        groupTransform(),
      ],
    };
  } else {
    group = gradientGroup(shape, ruleOfFill);
  }
  return motion ? { ty: "gr", it: [group, groupTransform(motion)] } : group;
}
