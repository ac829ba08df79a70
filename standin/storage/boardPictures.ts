// The picture of the seeded board post with an image: a small generated PNG
// under a private path (so the program must sign it), placed when the
// stand-ins start.
import type { ObjectStore } from "../objects/store.ts";
import { SEED } from "../world/seed.ts";
import { patternPng } from "./backgrounds.ts";

export const BOARD_PICTURE_SIZE = 64;

/** Waves of sea blue on sand. */
export const BOARD_PICTURE: Buffer = patternPng(
  BOARD_PICTURE_SIZE,
  (x, y) => (y + Math.round(4 * Math.sin(x / 5))) % 16 < 8,
  [40, 110, 170],
  [240, 225, 190],
);

export function publishBoardPictures(store: ObjectStore): void {
  store.put(SEED.boards.imagePath, BOARD_PICTURE, "image/png");
}
