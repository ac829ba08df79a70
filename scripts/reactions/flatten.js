// Walks an icon's SVG tree into a flat list of filled shapes in paint order,
// each in canvas coordinates, with its fill and its clip outline resolved.
import { applyPoint, applyVector, compose, parseTransform } from "./affine.js";
import { ellipseContour, parsePathData, rectContour } from "./pathData.js";

/** @typedef {import("./affine.js").Matrix} Matrix */
/** @typedef {import("./pathData.js").Contour} Contour */
/** @typedef {import("./svgTree.js").SvgElement} SvgElement */
/** @typedef {[number, number, number]} Rgb */
/** @typedef {{ offset: number, color: Rgb, opacity: number }} Stop */
/**
 * @typedef {{ kind: "solid", color: Rgb, opacity: number }
 *   | { kind: "radial", cx: number, cy: number, r: number, fx: number, fy: number,
 *       stops: Stop[], matrix: Matrix, opacity: number }
 *   | { kind: "linear", x1: number, y1: number, x2: number, y2: number,
 *       stops: Stop[], matrix: Matrix, opacity: number }} Paint
 * matrix maps the gradient's own coordinates to the canvas.
 */
/** @typedef {{ contours: Contour[], paint: Paint, clip: Contour[] | null, evenOdd: boolean }} Shape */

/**
 * @param {string} text
 * @returns {Rgb}
 */
export function parseColor(text) {
  const hex = text.trim().replace(/^#/, "");
  if (!/^[0-9a-f]{3}$|^[0-9a-f]{6}$/i.test(hex)) throw new Error(`unsupported colour ${text}`);
  const full = hex.length === 3 ? [...hex].map((c) => c + c).join("") : hex;
  const [r, g, b] = [0, 2, 4].map((at) => parseInt(full.slice(at, at + 2), 16) / 255);
  return [r, g, b];
}

/**
 * @param {string | undefined} value
 * @param {number} fallback
 */
function num(value, fallback) {
  if (value === undefined) return fallback;
  if (value.endsWith("%")) throw new Error("percentages are not supported");
  return Number(value);
}

/**
 * @param {Contour[]} contours
 * @param {Matrix} m
 * @returns {Contour[]}
 */
export function transformContours(contours, m) {
  return contours.map((c) => ({
    closed: c.closed,
    vertices: c.vertices.map((v) => ({
      v: applyPoint(m, v.v),
      i: applyVector(m, v.i),
      o: applyVector(m, v.o),
    })),
  }));
}

/**
 * @param {SvgElement} root
 * @param {Matrix} toCanvas from icon units to canvas pixels
 * @returns {Shape[]}
 */
export function flattenSvg(root, toCanvas) {
  /** @type {Map<string, SvgElement>} */
  const byId = new Map();
  const index = (/** @type {SvgElement} */ el) => {
    if (el.attrs.id) byId.set(el.attrs.id, el);
    el.children.forEach(index);
  };
  index(root);

  const ref = (/** @type {string} */ text) => {
    const id = /^url\(#([^)]+)\)$/.exec(text.trim())?.[1] ?? /^#(.+)$/.exec(text.trim())?.[1];
    const el = id ? byId.get(id) : undefined;
    if (!el) throw new Error(`unresolved reference ${text}`);
    return el;
  };
  const href = (/** @type {SvgElement} */ el) => el.attrs.href ?? el.attrs["xlink:href"];

  /**
   * The geometry of a shape element, in its own coordinates (its transform applied).
   * @param {SvgElement} el
   * @returns {Contour[]}
   */
  const geometry = (el) => {
    const own = parseTransform(el.attrs.transform);
    const a = el.attrs;
    switch (el.name) {
      case "path":
        return transformContours(parsePathData(a.d ?? ""), own);
      case "circle":
        return transformContours([ellipseContour(num(a.cx, 0), num(a.cy, 0), num(a.r, 0), num(a.r, 0))], own);
      case "ellipse":
        return transformContours([ellipseContour(num(a.cx, 0), num(a.cy, 0), num(a.rx, 0), num(a.ry, 0))], own);
      case "rect":
        if (a.rx || a.ry) throw new Error("rounded rectangles are not supported");
        return transformContours([rectContour(num(a.x, 0), num(a.y, 0), num(a.width, 0), num(a.height, 0))], own);
      case "use": {
        const target = ref(href(el) ?? "");
        const shift = parseTransform(`translate(${num(a.x, 0)} ${num(a.y, 0)})`);
        return transformContours(geometry(target), compose(shift, own));
      }
      default:
        throw new Error(`no geometry for <${el.name}>`);
    }
  };

  /**
   * @param {SvgElement} gradient
   * @returns {Stop[]}
   */
  const stopsOf = (gradient) => {
    const own = gradient.children.filter((c) => c.name === "stop");
    if (own.length === 0 && href(gradient)) return stopsOf(ref(href(gradient) ?? ""));
    return own.map((s) => ({
      offset: Number(s.attrs.offset ?? 0),
      color: parseColor(s.attrs["stop-color"] ?? "#000"),
      opacity: Number(s.attrs["stop-opacity"] ?? 1),
    }));
  };

  /**
   * @param {string} fill
   * @param {number} opacity
   * @param {Matrix} ctm
   * @returns {Paint}
   */
  const paintOf = (fill, opacity, ctm) => {
    if (!fill.startsWith("url(")) return { kind: "solid", color: parseColor(fill), opacity };
    const g = ref(fill);
    const a = g.attrs;
    if ((a.gradientUnits ?? "objectBoundingBox") !== "userSpaceOnUse")
      throw new Error(`gradient ${a.id} is not in user space`);
    if (a.spreadMethod && a.spreadMethod !== "pad") throw new Error("only padded gradients");
    const matrix = compose(parseTransform(a.gradientTransform), ctm);
    const stops = stopsOf(g);
    if (g.name === "radialGradient") {
      const cx = num(a.cx, 0);
      const cy = num(a.cy, 0);
      return {
        kind: "radial",
        cx,
        cy,
        r: num(a.r, 0),
        fx: num(a.fx, cx),
        fy: num(a.fy, cy),
        stops,
        matrix,
        opacity,
      };
    }
    if (g.name === "linearGradient")
      return {
        kind: "linear",
        x1: num(a.x1, 0),
        y1: num(a.y1, 0),
        x2: num(a.x2, 0),
        y2: num(a.y2, 0),
        stops,
        matrix,
        opacity,
      };
    throw new Error(`unsupported paint ${fill}`);
  };

  /** @type {Shape[]} */
  const shapes = [];
  /**
   * @param {SvgElement} el
   * @param {{ ctm: Matrix, fill: string, opacity: number, clip: Contour[] | null, evenOdd: boolean }} ctx
   */
  const walk = (el, ctx) => {
    if (["defs", "clipPath", "radialGradient", "linearGradient", "stop"].includes(el.name)) return;
    const a = el.attrs;
    if (a.stroke && a.stroke !== "none") throw new Error("strokes are not supported");
    const isShape = el.name !== "g" && el.name !== "svg";
    // A shape's own transform is part of its geometry; a group's applies to its children.
    const ctm = isShape ? ctx.ctm : compose(parseTransform(a.transform), ctx.ctm);
    const fill = a.fill ?? ctx.fill;
    const opacity = ctx.opacity * num(a.opacity, 1) * (isShape ? num(a["fill-opacity"], 1) : 1);
    const evenOdd = a["fill-rule"] ? a["fill-rule"] === "evenodd" : ctx.evenOdd;
    let clip = ctx.clip;
    if (a["clip-path"]) {
      if (clip) throw new Error("nested clips are not supported");
      const clipEl = ref(a["clip-path"]);
      // A clip's <use> must name a shape directly; one naming another <use>
      // puts the clipped element in error, and browsers then leave it out.
      // So do we, to draw what the artwork shows everywhere else.
      const indirect = clipEl.children.some((c) => c.name === "use" && ref(href(c) ?? "").name === "use");
      if (indirect) return;
      const clipCtm = compose(parseTransform(clipEl.attrs.transform), ctm);
      clip = clipEl.children.flatMap((c) => transformContours(geometry(c), clipCtm));
    }
    if (!isShape) {
      for (const child of el.children) walk(child, { ctm, fill, opacity, clip, evenOdd });
      return;
    }
    if (fill === "none") return;
    if (el.name === "use" && ref(href(el) ?? "").name === "g") throw new Error("<use> of a group is not supported");
    shapes.push({
      contours: transformContours(geometry(el), ctm),
      paint: paintOf(fill, opacity, ctm),
      clip,
      evenOdd,
    });
  };
  walk(root, {
    ctm: toCanvas,
    fill: "#000",
    opacity: 1,
    clip: null,
    evenOdd: false,
  });
  return shapes;
}
