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
    [7, 117, "io"],
    [15, 94, "out"],
    [22, 109, "io"],
    [31, 97, "io"],
    [42, 100, "io"],
  ];
  return beats.map(([t, v, e]) => [t + delay, 100 + (v - 100) * gain, e]);
}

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
        anchor: [64, 64],
        tracks: {
          s: heartbeat(0, 1),
          r: [
            [0, 0],
            [7, -4],
            [15, 2],
            [24, -1],
            [36, 0],
          ],
        },
      },
    ],
  },
  {
    codePoints: "1f44d",
    canvas: 1024,
    frames: 70,
    parts: [
      {
        name: "thumb",
        shapes: [0, 1],
        anchor: [44, 116],
        tracks: {
          r: [
            [0, 0],
            [10, -10],
            [22, 9, "out"],
            [34, -4],
            [44, 2],
            [54, 0],
          ],
          s: [
            [0, 100],
            [10, [104, 93]],
            [20, [97, 106], "out"],
            [32, [102, 98]],
            [44, 100],
          ],
          p: [
            [0, [0, 0], "out"],
            [10, [0, 2], "out"],
            [20, [0, -5], "in"],
            [30, [0, 0], "out"],
            [38, [0, -1.5]],
            [46, [0, 0]],
          ],
        },
      },
    ],
  },
  {
    codePoints: "1f60d",
    canvas: 1024,
    frames: 96,
    parts: [
      {
        name: "face",
        shapes: [0, 1, 2],
        anchor: [64, 120],
        tracks: {
          r: spread(0, 64, [0, -5, 4, -2, 0]),
          s: [
            [0, 100],
            [8, [103, 97]],
            [18, [98, 102]],
            [30, 100],
          ],
        },
      },
      {
        name: "rightHeart",
        shapes: [3, 4, 5],
        parent: "face",
        anchor: "center",
        tracks: {
          s: [...heartbeat(2, 1.6), [50, 100], [57, 126], [66, 100]],
        },
      },
      {
        name: "leftHeart",
        shapes: [6, 7, 8],
        parent: "face",
        anchor: "center",
        tracks: {
          s: [...heartbeat(6, 1.6), [54, 100], [61, 126], [70, 100]],
        },
      },
    ],
  },
  {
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
            [22, -3],
            [52, 3],
            [82, -2],
            [106, 0],
          ],
          s: [
            [0, 100],
            [30, [101, 98]],
            [60, 100],
            [90, [101, 98]],
            [112, 100],
          ],
        },
        shapeMotion: {
          4: { anchor: "center", tracks: { s: spread(0, 96, [100, 125, 100, 125, 100]) } },
          5: { anchor: "center", tracks: { s: spread(0, 96, [100, 110, 100, 110, 100]) } },
          6: {
            anchor: "center",
            tracks: {
              p: [
                [0, [0, 0]],
                [34, [0, -3]],
                [60, [0, -1]],
                [90, [0, -3.5]],
                [114, [0, 0]],
              ],
            },
          },
          9: { anchor: "center", tracks: { s: spread(0, 96, [100, 125, 100, 125, 100]) } },
          10: { anchor: "center", tracks: { s: spread(0, 96, [100, 110, 100, 110, 100]) } },
          11: {
            anchor: "center",
            tracks: {
              p: [
                [0, [0, 0]],
                [34, [0, -3]],
                [60, [0, -1]],
                [90, [0, -3.5]],
                [114, [0, 0]],
              ],
            },
          },
        },
      },
    ],
  },
  {
    codePoints: "1f525",
    canvas: 1024,
    frames: 90,
    parts: [
      {
        name: "flame",
        shapes: [0],
        anchor: [64, 124],
        tracks: {
          s: spread(0, 90, [
            [100, 100],
            [97, 105],
            [103, 96],
            [98, 104],
            [102, 97],
            [97, 103],
            [100, 100],
          ]),
          r: spread(0, 90, [0, -2, 2, -1.5, 1.5, -1, 0]),
        },
      },
      {
        name: "core",
        shapes: [1],
        parent: "flame",
        anchor: [64, 124],
        tracks: {
          s: spread(0, 90, [
            [100, 100],
            [104, 92],
            [95, 110],
            [104, 93],
            [95, 108],
            [103, 95],
            [100, 100],
          ]),
          r: spread(0, 90, [0, 3, -3, 2.5, -2, 1.5, 0]),
        },
      },
    ],
  },
  {
    codePoints: "1f44f",
    canvas: 1024,
    frames: 80,
    parts: [
      {
        name: "lines",
        shapes: [0],
        anchor: "center",
        tracks: {
          o: [
            [0, 100],
            [8, 20, "in"],
            [14, 100, "out"],
            [26, 100],
            [32, 20, "in"],
            [38, 100, "out"],
            [50, 100],
          ],
          s: [
            [0, 100],
            [8, 80, "in"],
            [14, 112, "out"],
            [26, 100],
            [32, 80, "in"],
            [38, 112, "out"],
            [52, 100],
          ],
        },
      },
      {
        name: "hands",
        shapes: [1, 2],
        anchor: [62, 112],
        tracks: {
          r: [
            [0, 0],
            [8, -7, "in"],
            [14, 2, "out"],
            [24, 0],
            [32, -7, "in"],
            [38, 2, "out"],
            [50, 0],
          ],
          s: [
            [0, 100],
            [8, [95, 101], "in"],
            [14, [104, 97], "out"],
            [24, 100],
            [32, [95, 101], "in"],
            [38, [104, 97], "out"],
            [50, 100],
          ],
        },
      },
    ],
  },
  {
    codePoints: "1f602",
    canvas: 1024,
    frames: 96,
    parts: [
      {
        name: "face",
        shapes: [0, 1, 2, 7, 8, 9, 10],
        anchor: [64, 118],
        tracks: {
          r: spread(0, 72, [0, -8, 8, -7, 7, -4, 0]),
          p: spread(0, 72, [
            [0, 0],
            [0, -2],
            [0, 0],
            [0, -2],
            [0, 0],
            [0, -1],
            [0, 0],
          ]),
        },
      },
      {
        name: "rightTear",
        shapes: [3, 4],
        parent: "face",
        anchor: [101, 60],
        tracks: { s: spread(0, 72, [100, 118, 96, 118, 96, 110, 100]) },
      },
      {
        name: "leftTear",
        shapes: [5, 6],
        parent: "face",
        anchor: [27, 60],
        tracks: { s: spread(0, 72, [100, 118, 96, 118, 96, 110, 100]) },
      },
    ],
  },
  {
    codePoints: "1faf6",
    canvas: 1024,
    frames: 80,
    parts: [
      {
        name: "hands",
        shapes: [0, 1, 2],
        anchor: [64, 96],
        tracks: {
          s: [
            [0, 100, "out"],
            [8, 108],
            [16, 97, "out"],
            [24, 105],
            [34, 99],
            [46, 100],
          ],
          r: [
            [0, 0],
            [10, -3],
            [24, 3],
            [40, 0],
          ],
        },
      },
    ],
  },
];
