// The sticker pictures the storage server holds for the seeded packs: small
// generated PNGs, one per sticker and one thumbnail per pack, stored under
// their private paths (so the program must sign them) when the stand-ins start.
import type { ObjectStore } from "../objects/store.ts";
import type { StickerPackRow } from "../world/stickers.ts";
import { patternPng } from "./backgrounds.ts";

export const STICKER_PICTURE_SIZE = 64;

type Shape = (x: number, y: number) => boolean;

const CENTRE = STICKER_PICTURE_SIZE / 2;
const SHAPES: readonly Shape[] = [
  (x, y) => (x - CENTRE) ** 2 + (y - CENTRE) ** 2 < 26 ** 2, // disc
  (x, y) => Math.abs(x - CENTRE) + Math.abs(y - CENTRE) < 28, // diamond
  (x, y) => Math.abs(x - CENTRE) < 24 && Math.abs(y - CENTRE) < 24, // square
  (x, y) => Math.abs(x - CENTRE) < 8 || Math.abs(y - CENTRE) < 8, // cross
];

const INKS: readonly (readonly [number, number, number])[] = [
  [240, 180, 40],
  [70, 160, 90],
  [80, 130, 220],
];

export function publishStickerPictures(store: ObjectStore, packs: readonly StickerPackRow[]): void {
  packs.forEach((pack, packIndex) => {
    const ink = INKS[packIndex % INKS.length] ?? [0, 0, 0];
    const paper = [255, 255, 255] as const;
    store.put(pack.thumbnail_url, patternPng(STICKER_PICTURE_SIZE, SHAPES[0] ?? (() => true), ink, paper), "image/png");
    pack.stickers.forEach((sticker, index) => {
      const shape = SHAPES[index % SHAPES.length] ?? (() => true);
      store.put(sticker.image_url, patternPng(STICKER_PICTURE_SIZE, shape, ink, paper), "image/png");
    });
  });
}
