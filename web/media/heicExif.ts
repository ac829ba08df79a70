// The Exif item of a HEIF file (HEIC, AVIF): located through the meta box's
// item information (an item of type "Exif") and item locations, then its
// GPS directory cleared in place like a JPEG's. Every box must lie inside
// its parent and the item inside the file; anything else leaves the bytes
// untouched.
import { clearGpsIfd } from "./exifTiff";

interface Box {
  type: string;
  /** First byte after the box header. */
  body: number;
  end: number;
}

/** A region of the file: [start, end). */
interface Span {
  start: number;
  end: number;
}

/** Big-endian reads that fail (null) past `end`. */
class Reader {
  constructor(
    private readonly bytes: Uint8Array,
    public at: number,
    private readonly end: number,
  ) {}

  uint(size: number): number | null {
    if (size === 0) return 0;
    if (this.at + size > this.end) return null;
    let value = 0;
    for (let i = 0; i < size; i += 1) value = value * 256 + (this.bytes[this.at + i] ?? 0);
    this.at += size;
    return value <= Number.MAX_SAFE_INTEGER ? value : null;
  }

  type(): string | null {
    if (this.at + 4 > this.end) return null;
    const text = String.fromCharCode(...this.bytes.subarray(this.at, this.at + 4));
    this.at += 4;
    return text;
  }
}

/** The boxes between `start` and `end`, in order; null when one does not fit. */
function boxesIn(bytes: Uint8Array, start: number, end: number): Box[] | null {
  const boxes: Box[] = [];
  let at = start;
  while (at + 8 <= end) {
    const reader = new Reader(bytes, at, end);
    let size = reader.uint(4);
    const type = reader.type();
    if (size === null || type === null) return null;
    if (size === 1) size = reader.uint(8);
    else if (size === 0) size = end - at;
    if (size === null || at + size > end || at + size < reader.at) return null;
    boxes.push({ type, body: reader.at, end: at + size });
    at += size;
  }
  return boxes;
}

const find = (boxes: Box[], type: string) => boxes.find((box) => box.type === type);

/** The children of a full box (version and flags first). */
function fullBoxChildren(bytes: Uint8Array, box: Box): Box[] | null {
  return box.body + 4 > box.end ? null : boxesIn(bytes, box.body + 4, box.end);
}

/** The ids of the items of type "Exif". */
function exifItemIds(bytes: Uint8Array, iinf: Box): number[] {
  const reader = new Reader(bytes, iinf.body, iinf.end);
  const version = reader.uint(1);
  if (version === null || reader.uint(3) === null || reader.uint(version === 0 ? 2 : 4) === null) return [];
  const entries = boxesIn(bytes, reader.at, iinf.end) ?? [];
  const ids: number[] = [];
  for (const infe of entries) {
    if (infe.type !== "infe") continue;
    const entry = new Reader(bytes, infe.body, infe.end);
    const infeVersion = entry.uint(1);
    // Versions 0 and 1 carry no item type.
    if (infeVersion === null || infeVersion < 2 || entry.uint(3) === null) continue;
    const id = entry.uint(infeVersion === 2 ? 2 : 4);
    if (id === null || entry.uint(2) === null) continue;
    if (entry.type() === "Exif") ids.push(id);
  }
  return ids;
}

/** Where each wanted item lies in the file; items stored elsewhere or in pieces are left out. */
function itemSpans(bytes: Uint8Array, iloc: Box, wanted: number[], idat: Box | undefined): Span[] {
  const reader = new Reader(bytes, iloc.body, iloc.end);
  const version = reader.uint(1);
  if (version === null || version > 2 || reader.uint(3) === null) return [];
  const sizes = reader.uint(1);
  const more = reader.uint(1);
  if (sizes === null || more === null) return [];
  const offsetSize = sizes >> 4;
  const lengthSize = sizes & 15;
  const baseSize = more >> 4;
  const indexSize = version === 0 ? 0 : more & 15;
  if (![offsetSize, lengthSize, baseSize, indexSize].every((size) => size === 0 || size === 4 || size === 8)) return [];
  const count = reader.uint(version < 2 ? 2 : 4);
  if (count === null) return [];
  const spans: Span[] = [];
  for (let item = 0; item < count; item += 1) {
    const id = reader.uint(version < 2 ? 2 : 4);
    const method = version === 0 ? 0 : reader.uint(2);
    const reference = reader.uint(2);
    const base = reader.uint(baseSize);
    const extents = reader.uint(2);
    if (id === null || method === null || reference === null || base === null || extents === null) return spans;
    const pieces: { offset: number; length: number }[] = [];
    for (let extent = 0; extent < extents; extent += 1) {
      const index = reader.uint(indexSize);
      const offset = reader.uint(offsetSize);
      const length = reader.uint(lengthSize);
      if (index === null || offset === null || length === null) return spans;
      pieces.push({ offset: base + offset, length });
    }
    const construction = method & 15;
    const piece = pieces[0];
    if (!wanted.includes(id) || pieces.length !== 1 || piece === undefined || reference !== 0) continue;
    // Stored in the file (0) or in the meta box's item data (1).
    const origin = construction === 0 ? 0 : construction === 1 && idat !== undefined ? idat.body : null;
    const limit = construction === 0 ? bytes.length : (idat?.end ?? 0);
    if (origin === null) continue;
    const start = origin + piece.offset;
    // A length of 0 means "to the end".
    const end = piece.length === 0 ? limit : start + piece.length;
    if (end <= limit) spans.push({ start, end });
  }
  return spans;
}

/** The Exif items of a HEIF file, each as its TIFF header position and end. */
function exifBlocksOf(bytes: Uint8Array): Span[] {
  const top = boxesIn(bytes, 0, bytes.length);
  if (top?.[0]?.type !== "ftyp") return [];
  const meta = find(top, "meta");
  const inMeta = meta === undefined ? null : fullBoxChildren(bytes, meta);
  if (inMeta === null) return [];
  const iinf = find(inMeta, "iinf");
  const iloc = find(inMeta, "iloc");
  if (iinf === undefined || iloc === undefined) return [];
  const ids = exifItemIds(bytes, iinf);
  if (ids.length === 0) return [];
  const blocks: Span[] = [];
  for (const item of itemSpans(bytes, iloc, ids, find(inMeta, "idat"))) {
    // The item opens with the 32-bit distance from its fifth byte to the TIFF header.
    const skip = new Reader(bytes, item.start, item.end).uint(4);
    if (skip !== null) blocks.push({ start: item.start + 4 + skip, end: item.end });
  }
  return blocks;
}

/** True when the bytes open with an ISO base media file type box (HEIC, HEIF, AVIF). */
export function isIsoMedia(bytes: Uint8Array): boolean {
  return bytes.length >= 8 && String.fromCharCode(...bytes.subarray(4, 8)) === "ftyp";
}

/** Clears the GPS data of every Exif item of a HEIF file in place; true when there was some. */
export function removeHeifExifGps(bytes: Uint8Array): boolean {
  let cleared = false;
  for (const block of exifBlocksOf(bytes)) {
    if (clearGpsIfd(bytes, block.start, block.end)) cleared = true;
  }
  return cleared;
}
