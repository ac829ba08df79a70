// The chat background images the storage server publishes under
// "public/images/backgrounds/": small generated PNG patterns, one per file
// the program's built-in theme manifest names, made when the stand-ins start.
import { crc32, deflateSync } from "node:zlib";

import type { ObjectStore } from "../objects/store.ts";

/** The files of the built-in manifest's backgrounds, in its order. */
export const BACKGROUND_FILES: readonly string[] = [
  "stripe_cream_yellow",
  "wave_aqua",
  "check_mint_green",
  "triangle_coral",
  "dots_gradient_purple",
  "honeycomb_pink",
  "circles_beige",
  "zigzag_skyblue",
  "cute_social",
  "cute_space_light",
  "cute_cloud",
  "cute_hello",
  "cute_emoji",
  "cute_space_dark",
  "cute_minimal",
  "cute_botanical",
];

export const BACKGROUND_SIZE = 48;

export function backgroundPath(file: string): string {
  return `public/images/backgrounds/${file}.png`;
}

type Rgb = readonly [number, number, number];
type Pattern = (x: number, y: number) => boolean;

const PATTERNS: readonly Pattern[] = [
  (x) => x % 12 < 6, // stripes
  (x, y) => (Math.floor(x / 8) + Math.floor(y / 8)) % 2 === 0, // checks
  (x, y) => (x % 12) ** 2 + (y % 12) ** 2 < 16, // dots
  (x, y) => (x + y) % 16 < 8, // diagonals
];

function chunk(type: string, data: Buffer): Buffer {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, "latin1");
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

/** An RGB PNG of `size` x `size` pixels drawing `pattern` in two colours. */
export function patternPng(size: number, pattern: Pattern, ink: Rgb, paper: Rgb): Buffer {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header.set([8, 2, 0, 0, 0], 8); // 8-bit RGB, no interlace
  const rows = Buffer.alloc(size * (1 + size * 3));
  for (let y = 0; y < size; y += 1) {
    const row = y * (1 + size * 3);
    for (let x = 0; x < size; x += 1) rows.set(pattern(x, y) ? ink : paper, row + 1 + x * 3);
  }
  const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  return Buffer.concat([
    signature,
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(rows)),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

/** The ink colour of the n-th background: hues spread round the colour wheel. */
export function backgroundInk(index: number): Rgb {
  const hue = (index * 360) / BACKGROUND_FILES.length;
  const f = (n: number) => {
    const k = (n + hue / 30) % 12;
    return Math.round(255 * (0.6 - 0.35 * Math.max(-1, Math.min(k - 3, 9 - k, 1))));
  };
  return [f(0), f(8), f(4)];
}

export function publishBackgrounds(store: ObjectStore): void {
  BACKGROUND_FILES.forEach((file, index) => {
    const pattern = PATTERNS[index % PATTERNS.length] ?? (() => false);
    const png = patternPng(BACKGROUND_SIZE, pattern, backgroundInk(index), [250, 250, 245]);
    store.put(backgroundPath(file), png, "image/png");
  });
}
