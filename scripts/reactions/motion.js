// Keyframed Lottie properties from short lists of (frame, value, easing).

/** @typedef {"io" | "out" | "in" | "lin"} Easing */
/** @typedef {[number, number | number[], Easing?]} Key frame, value, easing towards the next key */
/** @typedef {{ a: 0, k: number | number[] } | { a: 1, k: object[] }} Property */
/** @typedef {{ r?: Key[], s?: Key[], p?: Key[], o?: Key[] }} Tracks */

// Icon units of room left around the 128-unit artwork on every side, so a
// pop or a bounce stays inside the canvas.
export const ICON_MARGIN = 8;

/** @param {number} n */
const round = (n) => Math.round(n * 100) / 100;

// Cubic bezier handles (outgoing x, y, incoming x, y) of each easing.
const EASINGS = /** @type {Record<Easing, [number, number, number, number]>} */ ({
  io: [0.45, 0, 0.55, 1],
  out: [0.15, 0.6, 0.35, 1],
  in: [0.6, 0, 0.85, 0.4],
  lin: [0.167, 0.167, 0.833, 0.833],
});

/**
 * @param {number | number[]} value
 * @returns {Property}
 */
export function still(value) {
  return { a: 0, k: value };
}

/**
 * @param {Key[]} keys in frame order; the last key's easing is unused
 * @returns {Property}
 */
export function keyed(keys) {
  if (keys.length < 2) throw new Error("an animated property needs two keys");
  return {
    a: 1,
    k: keys.map(([t, value, easing = "io"], n) => {
      const s = Array.isArray(value) ? value : [value];
      if (n === keys.length - 1) return { t, s };
      const [ox, oy, ix, iy] = EASINGS[easing];
      return { t, s, o: { x: [ox], y: [oy] }, i: { x: [ix], y: [iy] } };
    }),
  };
}

/**
 * Keys at evenly spread frames from `from` to `to`, one per value.
 * @param {number} from
 * @param {number} to
 * @param {(number | number[])[]} values
 * @param {Easing} [easing]
 * @returns {Key[]}
 */
export function spread(from, to, values, easing = "io") {
  return values.map((v, n) => [from + ((to - from) * n) / (values.length - 1), v, easing]);
}

/**
 * A layer or group transform about `anchor`. Each track is an absolute
 * value list; position keys are offsets from the anchor.
 * @param {[number, number]} anchor in icon units
 * @param {Tracks} tracks s as [x%, y%] or a single %; p in icon units
 * @param {number} unit canvas pixels per icon unit
 * @param {2 | 3} dims 3 for a layer, 2 for a group
 */
export function transformTracks(anchor, tracks, unit, dims) {
  const ax = (anchor[0] + ICON_MARGIN) * unit;
  const ay = (anchor[1] + ICON_MARGIN) * unit;
  const z = dims === 3 ? [0] : [];
  const zs = dims === 3 ? [100] : [];
  const pos = tracks.p
    ? keyed(
        tracks.p.map(([t, v, e]) => {
          const [dx, dy] = /** @type {number[]} */ (v);
          return [t, [round(ax + dx * unit), round(ay + dy * unit), ...z], e];
        }),
      )
    : still([round(ax), round(ay), ...z]);
  const scale = tracks.s
    ? keyed(tracks.s.map(([t, v, e]) => [t, typeof v === "number" ? [v, v, ...zs] : [v[0], v[1], ...zs], e]))
    : still([100, 100, ...zs]);
  return {
    a: still([round(ax), round(ay), ...z]),
    p: pos,
    s: scale,
    r: tracks.r ? keyed(tracks.r) : still(0),
    o: tracks.o ? keyed(tracks.o) : still(100),
  };
}
