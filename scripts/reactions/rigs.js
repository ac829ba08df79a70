// The motion of each quick reaction: which shapes of the artwork move
// together, about which point, and how. Frames at 60 per second; every
// animation starts and ends on the artwork at rest, so the still image and
// the first and last frames match and a loop has no seam. Shapes are
// numbered in the artwork's paint order; anchors and offsets are in the
// artwork's 128-unit coordinates, "center" meaning the middle of the part.
import { spread } from "./motion.js";

/** @typedef {import("./motion.js").Tracks} Tracks */
/** @typedef {[number, number] | "center"} Anchor */
/**
 * @typedef {{
 *   name: string,
 *   shapes: number[],
 *   anchor: Anchor,
 *   tracks: Tracks,
 *   parent?: string,
 *   shapeMotion?: Record<number, { anchor: Anchor, tracks: Tracks }>,
 * }} Part
 */
/** @typedef {{ codePoints: string, canvas: number, frames: number, parts: Part[] }} Rig */

/** @typedef {import("./motion.js").Key} Key */

/**
 * A heartbeat: a strong beat, a softer second one, a settle.
 * @param {number} delay frames before the first beat
 * @param {number} gain how far each swing goes, 1 for the heart itself
 * @returns {Key[]}
 */
function heartbeat(delay, gain) {
  /** @type {[number, number, import("./motion.js").Easing][]} */
  const beats = [
    [0, 100, "out"],
    [7, 118, "io"],
    [15, 92, "out"],
    [22, 113, "io"],
    [31, 96, "io"],
    [42, 100, "io"],
  ];
  return beats.map(([t, v, e]) => [t + delay, 100 + (v - 100) * gain, e]);
}

/**
 * A sway or shake: `values` spread evenly from `from` to `to`.
 * @param {number} from
 * @param {number} to
 * @param {(number | number[])[]} values
 */
const swing = (from, to, values) => spread(from, to, values);

/** @type {Rig[]} */
export const RIGS = [
  {
    codePoints: "2764-fe0f",
    canvas: 800,
    frames: 72,
    parts: [
      {
        name: "heart",
        shapes: [0, 1, 2],
        anchor: [64, 66],
        // The glints swell a little more than the heart on each beat.
        shapeMotion: {
          2: {
            anchor: "center",
            tracks: {
              s: [
                [0, 100],
                [7, 112],
                [15, 96],
                [22, 108],
                [34, 100],
              ],
            },
          },
        },
        tracks: {
          s: heartbeat(0, 1),
          r: [
            [0, 0],
            [7, -5],
            [15, 3],
            [24, -1.5],
            [36, 0],
          ],
        },
      },
    ],
  },
  {
    // Wind up, spring up with a tilt, land with a squash, nod once more.
    codePoints: "1f44d",
    canvas: 1024,
    frames: 70,
    parts: [
      {
        name: "thumb",
        shapes: [0, 1],
        anchor: [44, 118],
        tracks: {
          r: [
            [0, 0],
            [9, -12],
            [21, 12, "out"],
            [32, -5],
            [42, 3],
            [52, 0],
          ],
          s: [
            [0, 100],
            [9, [106, 90]],
            [19, [95, 108], "out"],
            [29, [104, 95]],
            [38, [99, 101]],
            [46, 100],
          ],
          p: [
            [0, [0, 0], "out"],
            [9, [0, 2], "out"],
            [19, [0, -7], "in"],
            [29, [0, 0], "out"],
            [37, [0, -2]],
            [45, [0, 0]],
          ],
        },
      },
    ],
  },
  {
    // The face bobs; each heart-eye beats, the left a moment after the right.
    codePoints: "1f60d",
    canvas: 1024,
    frames: 96,
    parts: [
      {
        name: "face",
        shapes: [0, 1, 2],
        anchor: [64, 120],
        tracks: {
          r: spread(0, 64, [0, -6, 5, -2, 0]),
          s: [
            [0, 100],
            [8, [104, 96]],
            [18, [98, 103]],
            [30, 100],
            [50, 100],
            [58, [103, 97]],
            [68, 100],
          ],
        },
      },
      {
        name: "rightHeart",
        shapes: [3, 4, 5],
        parent: "face",
        anchor: "center",
        tracks: { s: [...heartbeat(2, 1.5), [50, 100], [57, 130], [67, 96], [76, 100]] },
      },
      {
        name: "leftHeart",
        shapes: [6, 7, 8],
        parent: "face",
        anchor: "center",
        tracks: { s: [...heartbeat(6, 1.5), [54, 100], [61, 130], [71, 96], [80, 100]] },
      },
    ],
  },
  {
    // Holding back: the face trembles and tilts, the tears well up in the
    // eyes and the eyes glisten.
    codePoints: "1f979",
    canvas: 1024,
    frames: 120,
    parts: [
      {
        name: "face",
        shapes: [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12],
        anchor: [64, 120],
        tracks: {
          r: [
            [0, 0],
            [20, -5],
            [26, -3.5],
            [32, -5],
            [56, 4],
            [62, 2.5],
            [68, 4],
            [94, -2],
            [110, 0],
          ],
          s: [
            [0, 100],
            [18, [102, 97]],
            [36, 100],
            [56, [102, 97]],
            [74, 100],
            [92, [101, 98]],
            [110, 100],
          ],
        },
        shapeMotion: {
          4: { anchor: "center", tracks: { s: swing(0, 100, [100, 140, 100, 140, 100]) } },
          5: { anchor: "center", tracks: { s: swing(0, 100, [100, 112, 100, 112, 100]) } },
          6: {
            anchor: "center",
            tracks: {
              p: [
                [0, [0, 0]],
                [30, [0, -5]],
                [60, [0, -2.5]],
                [88, [0, -6]],
                [114, [0, 0]],
              ],
            },
          },
          9: { anchor: "center", tracks: { s: swing(0, 100, [100, 140, 100, 140, 100]) } },
          10: { anchor: "center", tracks: { s: swing(0, 100, [100, 112, 100, 112, 100]) } },
          11: {
            anchor: "center",
            tracks: {
              p: [
                [0, [0, 0]],
                [30, [0, -5]],
                [60, [0, -2.5]],
                [88, [0, -6]],
                [114, [0, 0]],
              ],
            },
          },
        },
      },
    ],
  },
  {
    // Flicker: the flame stretches and sways from its base, the bright core
    // against it, in uneven beats so the loop does not look mechanical.
    codePoints: "1f525",
    canvas: 1024,
    frames: 90,
    parts: [
      {
        name: "flame",
        shapes: [0],
        anchor: [64, 124],
        tracks: {
          s: [
            [0, [100, 100]],
            [10, [95, 108]],
            [22, [104, 94]],
            [33, [96, 107]],
            [44, [103, 96]],
            [56, [95, 109]],
            [68, [104, 95]],
            [80, [98, 103]],
            [90, [100, 100]],
          ],
          r: [
            [0, 0],
            [10, -3],
            [22, 3],
            [33, -2.5],
            [44, 2],
            [56, -3],
            [68, 2.5],
            [80, -1],
            [90, 0],
          ],
        },
      },
      {
        name: "core",
        shapes: [1],
        parent: "flame",
        anchor: [64, 124],
        tracks: {
          s: [
            [0, [100, 100]],
            [8, [106, 90]],
            [18, [94, 114]],
            [29, [105, 92]],
            [40, [95, 112]],
            [52, [106, 91]],
            [64, [94, 113]],
            [77, [103, 95]],
            [90, [100, 100]],
          ],
          r: [
            [0, 0],
            [8, 4],
            [18, -4],
            [29, 3],
            [40, -3],
            [52, 4],
            [64, -3],
            [77, 1.5],
            [90, 0],
          ],
        },
      },
    ],
  },
  {
    // Three claps: the hands close with a squeeze and spring back; the motion
    // lines flash out at each clap.
    codePoints: "1f44f",
    canvas: 1024,
    frames: 84,
    parts: [
      {
        name: "lines",
        shapes: [0],
        anchor: "center",
        tracks: {
          o: [
            [0, 100],
            [6, 0, "in"],
            [11, 100, "out"],
            [20, 0, "in"],
            [25, 100, "out"],
            [34, 0, "in"],
            [39, 100, "out"],
          ],
          s: [
            [0, 100],
            [6, 78, "in"],
            [11, 114, "out"],
            [20, 78, "in"],
            [25, 114, "out"],
            [34, 78, "in"],
            [39, 116, "out"],
            [54, 100],
          ],
        },
      },
      {
        name: "hands",
        shapes: [1, 2],
        anchor: [62, 114],
        tracks: {
          r: [
            [0, 0],
            [6, -9, "in"],
            [11, 3, "out"],
            [20, -9, "in"],
            [25, 3, "out"],
            [34, -9, "in"],
            [39, 3, "out"],
            [50, -1],
            [58, 0],
          ],
          s: [
            [0, 100],
            [6, [94, 102], "in"],
            [11, [106, 96], "out"],
            [20, [94, 102], "in"],
            [25, [106, 96], "out"],
            [34, [94, 102], "in"],
            [39, [106, 96], "out"],
            [52, 100],
          ],
        },
      },
    ],
  },
  {
    // Rocking with laughter; the tears spurt at each rock.
    codePoints: "1f602",
    canvas: 1024,
    frames: 96,
    parts: [
      {
        name: "face",
        shapes: [0, 1, 2, 7, 8, 9, 10],
        anchor: [64, 118],
        tracks: {
          r: spread(0, 72, [0, -11, 10, -9, 8, -4, 0]),
          p: spread(0, 72, [
            [0, 0],
            [0, -3],
            [0, 0],
            [0, -3],
            [0, 0],
            [0, -1.5],
            [0, 0],
          ]),
          s: spread(0, 72, [
            [100, 100],
            [103, 97],
            [100, 100],
            [103, 97],
            [100, 100],
            [101, 99],
            [100, 100],
          ]),
        },
      },
      {
        name: "rightTear",
        shapes: [3, 4],
        parent: "face",
        anchor: [101, 60],
        tracks: { s: spread(0, 72, [100, 128, 94, 128, 94, 114, 100]) },
      },
      {
        name: "leftTear",
        shapes: [5, 6],
        parent: "face",
        anchor: [27, 60],
        tracks: { s: spread(0, 72, [100, 128, 94, 128, 94, 114, 100]) },
      },
    ],
  },
  {
    // The hands' heart beats, with a little sway.
    codePoints: "1faf6",
    canvas: 1024,
    frames: 80,
    parts: [
      {
        name: "hands",
        shapes: [0, 1, 2],
        anchor: [64, 96],
        tracks: {
          s: heartbeat(0, 0.55),
          r: [
            [0, 0],
            [10, -4],
            [24, 3.5],
            [40, 0],
          ],
        },
      },
    ],
  },
];
