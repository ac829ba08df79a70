// One quick reaction as a Lottie animation: the artwork's shapes split into
// shape layers (one per run of shapes that move together and share a clip),
// each carrying its part's motion.
import { flattenSvg } from "./flatten.js";
import { bezier, shapeGroup } from "./lottieShapes.js";
import { ICON_MARGIN, still, transformTracks } from "./motion.js";
import { parseSvg } from "./svgTree.js";

/** @typedef {import("./rigs.js").Rig} Rig */
/** @typedef {import("./rigs.js").Anchor} Anchor */
/** @typedef {import("./flatten.js").Shape} Shape */

export const ICON_SIZE = 128;

/**
 * The middle of the shapes' vertices, in icon units.
 * @param {Shape[]} shapes
 * @param {number} unit
 * @returns {[number, number]}
 */
function centreOf(shapes, unit) {
  const points = shapes.flatMap((s) => s.contours.flatMap((c) => c.vertices.map((v) => v.v)));
  const xs = points.map((p) => p[0] / unit - ICON_MARGIN);
  const ys = points.map((p) => p[1] / unit - ICON_MARGIN);
  return [(Math.min(...xs) + Math.max(...xs)) / 2, (Math.min(...ys) + Math.max(...ys)) / 2];
}

/**
 * Twice the area enclosed by the contour's vertices, signed by its turning
 * direction; the polygon of the vertices is close enough to tell the sign.
 * @param {import("./pathData.js").Contour} contour
 */
function signedArea(contour) {
  const vs = contour.vertices;
  let sum = 0;
  vs.forEach((a, n) => {
    const b = vs[(n + 1) % vs.length];
    sum += a.v[0] * b.v[1] - b.v[0] * a.v[1];
  });
  return sum;
}

/**
 * @param {Rig} rig
 * @param {string} svgBody
 * @param {string} name
 */
export function buildAnimation(rig, svgBody, name) {
  const unit = rig.canvas / (ICON_SIZE + 2 * ICON_MARGIN);
  const offset = ICON_MARGIN * unit;
  const shapes = flattenSvg(parseSvg(svgBody), [unit, 0, 0, unit, offset, offset]);

  const partOf = shapes.map((_, n) => {
    const owners = rig.parts.filter((p) => p.shapes.includes(n));
    if (owners.length !== 1) throw new Error(`${name}: shape ${n} belongs to ${owners.length} parts`);
    return owners[0];
  });
  for (const part of rig.parts) for (const n of part.shapes) if (!shapes[n]) throw new Error(`${name}: no shape ${n}`);

  const anchorOf = (/** @type {Anchor} */ anchor, /** @type {Shape[]} */ of) =>
    anchor === "center" ? centreOf(of, unit) : anchor;

  // Runs in paint order, bottom first.
  /** @type {{ part: import("./rigs.js").Part, members: number[] }[]} */
  const runs = [];
  shapes.forEach((shape, n) => {
    const last = runs[runs.length - 1];
    if (last && last.part === partOf[n] && shapes[last.members[0]].clip === shape.clip) last.members.push(n);
    else runs.push({ part: partOf[n], members: [n] });
  });

  // Lottie lists the topmost layer first; indices count from the top.
  const ordered = [...runs].reverse();
  const firstLayerOf = new Map();
  ordered.forEach((run, at) => {
    if (!firstLayerOf.has(run.part.name)) firstLayerOf.set(run.part.name, at + 1);
  });

  const layers = ordered.map((run, at) => {
    const part = run.part;
    const ks = transformTracks(
      anchorOf(
        part.anchor,
        part.shapes.map((n) => shapes[n]),
      ),
      part.tracks,
      unit,
      3,
    );
    const groups = [...run.members].reverse().map((n) => {
      const motion = part.shapeMotion?.[n];
      return shapeGroup(
        shapes[n],
        motion ? transformTracks(anchorOf(motion.anchor, [shapes[n]]), motion.tracks, unit, 2) : undefined,
      );
    });
    const clip = shapes[run.members[0]].clip;
    /** @type {Record<string, unknown>} */
    const layer = {
      ddd: 0,
      ind: at + 1,
      ty: 4,
      nm: part.name,
      sr: 1,
      ks,
      ao: 0,
      shapes: groups,
      ip: 0,
      op: rig.frames,
      st: 0,
      bm: 0,
    };
    if (part.parent) {
      const parent = firstLayerOf.get(part.parent);
      if (!parent) throw new Error(`${name}: no part ${part.parent}`);
      layer.parent = parent;
    }
    if (clip) {
      layer.hasMask = true;
      // A mask is one contour; the clip's holes (wound against its largest
      // contour) are subtracted after all outlines are added.
      const largest = Math.max(...clip.map((c) => Math.abs(signedArea(c))));
      const outerSign = Math.sign(signedArea(clip.find((c) => Math.abs(signedArea(c)) === largest) ?? clip[0]));
      const isHole = (/** @type {import("./pathData.js").Contour} */ c) => Math.sign(signedArea(c)) !== outerSign;
      const ordered = [...clip.filter((c) => !isHole(c)), ...clip.filter(isHole)];
      layer.masksProperties = ordered.map((contour) => ({
        inv: false,
        mode: isHole(contour) ? "s" : "a",
        pt: still(/** @type {never} */ (bezier(contour))),
        o: still(100),
        // The mask's expansion; the player reads it unconditionally.
        x: still(0),
        nm: "clip",
      }));
    }
    return layer;
  });

  return {
    v: "5.8.1",
    fr: 60,
    ip: 0,
    op: rig.frames,
    w: rig.canvas,
    h: rig.canvas,
    nm: name,
    ddd: 0,
    assets: [],
    layers,
    markers: [],
  };
}
