// SVG path data to cubic bezier contours in the vertex form Lottie stores:
// each vertex with its in and out tangents as offsets from the vertex.

/** @typedef {import("./affine.js").Point} Point */
/** @typedef {{ v: Point, i: Point, o: Point }} Vertex */
/** @typedef {{ vertices: Vertex[], closed: boolean }} Contour */

const ARG_COUNTS = /** @type {Record<string, number>} */ ({
  M: 2,
  L: 2,
  H: 1,
  V: 1,
  C: 6,
  S: 4,
  Q: 4,
  T: 2,
  A: 7,
  Z: 0,
});

/**
 * Splits path data into commands with their numbers; arc flags may be
 * written without separators ("a1 1 0 011 1").
 * @param {string} d
 * @returns {{ cmd: string, args: number[] }[]}
 */
function tokenize(d) {
  /** @type {{ cmd: string, args: number[] }[]} */
  const out = [];
  const re = /([MLHVCSQTAZmlhvcsqtaz])|(-?(?:\d+\.?\d*|\.\d+)(?:e[-+]?\d+)?)/g;
  /** @type {{ cmd: string, args: number[] } | null} */
  let current = null;
  let pos = 0;
  while (pos < d.length) {
    const ch = d[pos];
    if (/[\s,]/.test(ch)) {
      pos++;
      continue;
    }
    // Flags of an arc are single digits that may run together.
    if (current && current.cmd.toUpperCase() === "A") {
      const slot = current.args.length % 7;
      if ((slot === 3 || slot === 4) && (ch === "0" || ch === "1")) {
        current.args.push(Number(ch));
        pos++;
        continue;
      }
    }
    re.lastIndex = pos;
    const m = re.exec(d);
    if (!m || m.index !== pos) throw new Error(`bad path data near "${d.slice(pos, pos + 12)}"`);
    pos = re.lastIndex;
    if (m[1]) {
      current = { cmd: m[1], args: [] };
      out.push(current);
    } else {
      if (!current) throw new Error("path data starts with a number");
      current.args.push(Number(m[2]));
    }
  }
  return out;
}

/**
 * An elliptical arc as cubic segments of at most 90 degrees each (SVG 1.1,
 * appendix F.6, endpoint to centre form).
 * @returns {[Point, Point, Point][]} control 1, control 2, end of each segment
 */
function arcToCubics(
  /** @type {Point} */ [x1, y1],
  /** @type {number} */ rxIn,
  /** @type {number} */ ryIn,
  /** @type {number} */ angle,
  /** @type {number} */ largeArc,
  /** @type {number} */ sweep,
  /** @type {Point} */ [x2, y2],
) {
  if (x1 === x2 && y1 === y2) return [];
  let rx = Math.abs(rxIn);
  let ry = Math.abs(ryIn);
  if (rx === 0 || ry === 0)
    return [
      [
        [x1, y1],
        [x2, y2],
        [x2, y2],
      ],
    ];
  const phi = (angle * Math.PI) / 180;
  const cos = Math.cos(phi);
  const sin = Math.sin(phi);
  const dx = (x1 - x2) / 2;
  const dy = (y1 - y2) / 2;
  const xp = cos * dx + sin * dy;
  const yp = -sin * dx + cos * dy;
  const lambda = (xp * xp) / (rx * rx) + (yp * yp) / (ry * ry);
  if (lambda > 1) {
    rx *= Math.sqrt(lambda);
    ry *= Math.sqrt(lambda);
  }
  const num = rx * rx * ry * ry - rx * rx * yp * yp - ry * ry * xp * xp;
  const den = rx * rx * yp * yp + ry * ry * xp * xp;
  let coef = Math.sqrt(Math.max(0, num / den));
  if (largeArc === sweep) coef = -coef;
  const cxp = (coef * rx * yp) / ry;
  const cyp = (-coef * ry * xp) / rx;
  const cx = cos * cxp - sin * cyp + (x1 + x2) / 2;
  const cy = sin * cxp + cos * cyp + (y1 + y2) / 2;
  const angleOf = (/** @type {number} */ ux, /** @type {number} */ uy) => Math.atan2(uy, ux);
  const theta1 = angleOf((xp - cxp) / rx, (yp - cyp) / ry);
  let delta = angleOf((-xp - cxp) / rx, (-yp - cyp) / ry) - theta1;
  if (!sweep && delta > 0) delta -= 2 * Math.PI;
  if (sweep && delta < 0) delta += 2 * Math.PI;
  const count = Math.ceil(Math.abs(delta) / (Math.PI / 2) - 1e-9);
  const step = delta / count;
  const k = (4 / 3) * Math.tan(step / 4);
  const onEllipse = (/** @type {number} */ t) => {
    const ex = rx * Math.cos(t);
    const ey = ry * Math.sin(t);
    return /** @type {Point} */ ([cos * ex - sin * ey + cx, sin * ex + cos * ey + cy]);
  };
  const tangent = (/** @type {number} */ t) => {
    const ex = -rx * Math.sin(t);
    const ey = ry * Math.cos(t);
    return /** @type {Point} */ ([cos * ex - sin * ey, sin * ex + cos * ey]);
  };
  /** @type {[Point, Point, Point][]} */
  const out = [];
  for (let n = 0; n < count; n++) {
    const t1 = theta1 + n * step;
    const t2 = t1 + step;
    const p1 = onEllipse(t1);
    const p2 = n === count - 1 ? /** @type {Point} */ ([x2, y2]) : onEllipse(t2);
    const d1 = tangent(t1);
    const d2 = tangent(t2);
    out.push([[p1[0] + k * d1[0], p1[1] + k * d1[1]], [p2[0] - k * d2[0], p2[1] - k * d2[1]], p2]);
  }
  return out;
}

/**
 * @param {string} d
 * @returns {Contour[]}
 */
export function parsePathData(d) {
  /** @type {Contour[]} */
  const contours = [];
  /** @type {Contour | null} */
  let contour = null;
  /** @type {Point} */
  let cur = [0, 0];
  /** @type {Point} */
  let start = [0, 0];
  /** @type {Point | null} the last cubic's second control, for S */
  let lastCubic = null;
  /** @type {Point | null} the last quadratic's control, for T */
  let lastQuad = null;

  const begin = (/** @type {Point} */ p) => {
    contour = { vertices: [{ v: p, i: [0, 0], o: [0, 0] }], closed: false };
    contours.push(contour);
    start = p;
    cur = p;
  };
  const ensure = () => {
    if (!contour) begin(cur);
    return /** @type {Contour} */ (/** @type {unknown} */ (contour));
  };
  const cubic = (/** @type {Point} */ c1, /** @type {Point} */ c2, /** @type {Point} */ p) => {
    const c = ensure();
    const prev = c.vertices[c.vertices.length - 1];
    prev.o = [c1[0] - prev.v[0], c1[1] - prev.v[1]];
    c.vertices.push({ v: p, i: [c2[0] - p[0], c2[1] - p[1]], o: [0, 0] });
    cur = p;
  };
  const line = (/** @type {Point} */ p) => {
    ensure().vertices.push({ v: p, i: [0, 0], o: [0, 0] });
    cur = p;
  };

  for (const { cmd, args } of tokenize(d)) {
    const upper = cmd.toUpperCase();
    const rel = cmd !== upper;
    const n = ARG_COUNTS[upper];
    if (upper === "Z") {
      if (contour) close(contour);
      contour = null;
      cur = start;
      lastCubic = lastQuad = null;
      continue;
    }
    if (args.length === 0 || args.length % n !== 0) throw new Error(`bad arguments for ${cmd}`);
    for (let at = 0; at < args.length; at += n) {
      const a = args.slice(at, at + n);
      const [ox, oy] = rel ? cur : [0, 0];
      /** @type {Point | null} */
      let nextCubic = null;
      /** @type {Point | null} */
      let nextQuad = null;
      switch (upper) {
        case "M":
          if (at === 0) begin([ox + a[0], oy + a[1]]);
          else line([ox + a[0], oy + a[1]]);
          break;
        case "L":
          line([ox + a[0], oy + a[1]]);
          break;
        case "H":
          line([(rel ? cur[0] : 0) + a[0], cur[1]]);
          break;
        case "V":
          line([cur[0], (rel ? cur[1] : 0) + a[0]]);
          break;
        case "C": {
          const c2 = /** @type {Point} */ ([ox + a[2], oy + a[3]]);
          cubic([ox + a[0], oy + a[1]], c2, [ox + a[4], oy + a[5]]);
          nextCubic = c2;
          break;
        }
        case "S": {
          const c1 = /** @type {Point} */ (lastCubic ? [2 * cur[0] - lastCubic[0], 2 * cur[1] - lastCubic[1]] : cur);
          const c2 = /** @type {Point} */ ([ox + a[0], oy + a[1]]);
          cubic(c1, c2, [ox + a[2], oy + a[3]]);
          nextCubic = c2;
          break;
        }
        case "Q":
        case "T": {
          const q = /** @type {Point} */ (
            upper === "Q"
              ? [ox + a[0], oy + a[1]]
              : lastQuad
                ? [2 * cur[0] - lastQuad[0], 2 * cur[1] - lastQuad[1]]
                : cur
          );
          const p = /** @type {Point} */ (upper === "Q" ? [ox + a[2], oy + a[3]] : [ox + a[0], oy + a[1]]);
          const p0 = cur;
          cubic(
            [p0[0] + (2 / 3) * (q[0] - p0[0]), p0[1] + (2 / 3) * (q[1] - p0[1])],
            [p[0] + (2 / 3) * (q[0] - p[0]), p[1] + (2 / 3) * (q[1] - p[1])],
            p,
          );
          nextQuad = q;
          break;
        }
        case "A":
          for (const [c1, c2, p] of arcToCubics(cur, a[0], a[1], a[2], a[3], a[4], [ox + a[5], oy + a[6]]))
            cubic(c1, c2, p);
          break;
      }
      lastCubic = nextCubic;
      lastQuad = nextQuad;
    }
  }
  // Only fills and clips are drawn, and both close an open contour with a
  // straight line; closing them here says so to the player, whose masks
  // ignore open contours.
  for (const c of contours) if (!c.closed) close(c);
  return contours;
}

/**
 * Marks a contour closed; a last vertex lying on the first one is merged
 * into it so the closing segment carries its curve.
 * @param {Contour} contour
 */
function close(contour) {
  const vs = contour.vertices;
  contour.closed = true;
  if (vs.length > 1) {
    const first = vs[0];
    const last = vs[vs.length - 1];
    if (Math.hypot(first.v[0] - last.v[0], first.v[1] - last.v[1]) < 1e-6) {
      first.i = last.i;
      vs.pop();
    }
  }
}

/**
 * A contour of a closed ellipse (four quarter arcs).
 * @param {number} cx
 * @param {number} cy
 * @param {number} rx
 * @param {number} ry
 * @returns {Contour}
 */
export function ellipseContour(cx, cy, rx, ry) {
  const k = 0.5522847498;
  return {
    closed: true,
    vertices: [
      { v: [cx, cy - ry], i: [-k * rx, 0], o: [k * rx, 0] },
      { v: [cx + rx, cy], i: [0, -k * ry], o: [0, k * ry] },
      { v: [cx, cy + ry], i: [k * rx, 0], o: [-k * rx, 0] },
      { v: [cx - rx, cy], i: [0, k * ry], o: [0, -k * ry] },
    ],
  };
}

/**
 * @param {number} x
 * @param {number} y
 * @param {number} w
 * @param {number} h
 * @returns {Contour}
 */
export function rectContour(x, y, w, h) {
  /** @type {Point[]} */
  const corners = [
    [x, y],
    [x + w, y],
    [x + w, y + h],
    [x, y + h],
  ];
  return { closed: true, vertices: corners.map((v) => ({ v, i: [0, 0], o: [0, 0] })) };
}
