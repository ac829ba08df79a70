// Small photo files built byte by byte for the Exif tests: a TIFF block with
// IFD0 and a GPS directory, wrapped in a JPEG's APP1 segment or in a HEIF
// file's Exif item. Test-only.

export type ByteOrder = "II" | "MM";

export interface TiffEntry {
  tag: number;
  type: number;
  count: number;
  /** The value field as written (inline values, or ignored when `data` is given). */
  value?: number;
  /** Out-of-line value bytes; their offset goes into the value field. */
  data?: number[];
}

export interface TiffFixture {
  bytes: Uint8Array;
  /** Offsets relative to the TIFF header. */
  gpsIfd: number;
  /** Out-of-line blocks of the GPS entries: [offset, length]. */
  gpsData: [number, number][];
}

export const GPS_TAG = 0x8825;
export const ORIENTATION_TAG = 0x0112;

function writer(order: ByteOrder, bytes: Uint8Array) {
  const little = order === "II";
  return {
    u16(at: number, value: number) {
      const [a, b] = [(value >> 8) & 0xff, value & 0xff];
      bytes.set(little ? [b, a] : [a, b], at);
    },
    u32(at: number, value: number) {
      const parts = [(value >>> 24) & 0xff, (value >>> 16) & 0xff, (value >>> 8) & 0xff, value & 0xff];
      bytes.set(little ? parts.reverse() : parts, at);
    },
  };
}

/** A rational triple (degrees, minutes, seconds) as 24 value bytes in `order`. */
export function rationals(order: ByteOrder, ...pairs: [number, number][]): number[] {
  const bytes = new Uint8Array(pairs.length * 8);
  const w = writer(order, bytes);
  pairs.forEach(([numerator, denominator], i) => {
    w.u32(i * 8, numerator);
    w.u32(i * 8 + 4, denominator);
  });
  return [...bytes];
}

/** Two ASCII characters packed into an inline value field, as written in `order`. */
export function inlineText(order: ByteOrder, text: string): number {
  const [a = 0, b = 0] = [...text].map((c) => c.charCodeAt(0));
  return order === "II" ? a | (b << 8) : ((a << 24) | (b << 16)) >>> 0;
}

/** The five GPS entries of a camera: two reference letters and three rational triples. */
export function cameraGps(order: ByteOrder): TiffEntry[] {
  return [
    { tag: 1, type: 2, count: 2, value: inlineText(order, "N") },
    { tag: 2, type: 5, count: 3, data: rationals(order, [48, 1], [51, 1], [2964, 100]) },
    { tag: 3, type: 2, count: 2, value: inlineText(order, "E") },
    { tag: 4, type: 5, count: 3, data: rationals(order, [2, 1], [17, 1], [4000, 100]) },
    { tag: 7, type: 5, count: 3, data: rationals(order, [13, 1], [5, 1], [9, 1]) },
  ];
}

const SHORT_FIRST = (order: ByteOrder, short: number) => (order === "II" ? short : short * 0x10000);

/**
 * Header, IFD0 (Make out of line, Orientation, and the GPS pointer unless
 * `gps` is null), the out-of-line values, and the GPS directory last.
 */
export function buildTiff(order: ByteOrder, gps: TiffEntry[] | null, orientation = 1): TiffFixture {
  const make = [..."Halvoren camera\0"].map((c) => c.charCodeAt(0));
  const ifd0: TiffEntry[] = [
    { tag: 0x010f, type: 2, count: make.length, data: make },
    { tag: ORIENTATION_TAG, type: 3, count: 1, value: SHORT_FIRST(order, orientation) },
  ];
  if (gps !== null) ifd0.push({ tag: GPS_TAG, type: 4, count: 1, value: 0 });
  const ifdSize = (entries: TiffEntry[]) => 2 + entries.length * 12 + 4;
  const all = [...ifd0, ...(gps ?? [])];
  const dataStart = 8 + ifdSize(ifd0);
  const dataLength = all.reduce((sum, entry) => sum + (entry.data?.length ?? 0), 0);
  const gpsIfd = dataStart + dataLength;
  const bytes = new Uint8Array(gpsIfd + (gps === null ? 0 : ifdSize(gps)));
  const w = writer(order, bytes);
  bytes.set(order === "II" ? [0x49, 0x49] : [0x4d, 0x4d]);
  w.u16(2, 42);
  w.u32(4, 8);
  let data = dataStart;
  const gpsData: [number, number][] = [];
  const writeIfd = (at: number, entries: TiffEntry[], isGps: boolean) => {
    w.u16(at, entries.length);
    entries.forEach((entry, i) => {
      const e = at + 2 + i * 12;
      w.u16(e, entry.tag);
      w.u16(e + 2, entry.type);
      w.u32(e + 4, entry.count);
      if (entry.data !== undefined) {
        bytes.set(entry.data, data);
        w.u32(e + 8, data);
        if (isGps) gpsData.push([data, entry.data.length]);
        data += entry.data.length;
      } else if (entry.tag === GPS_TAG) {
        w.u32(e + 8, gpsIfd);
      } else {
        w.u32(e + 8, entry.value ?? 0);
      }
    });
  };
  writeIfd(8, ifd0, false);
  if (gps !== null) writeIfd(gpsIfd, gps, true);
  return { bytes, gpsIfd, gpsData };
}

const EXIF_HEADER = [0x45, 0x78, 0x69, 0x66, 0, 0];
/** A JFIF APP0 segment as encoders write it. */
export const APP0 = [0xff, 0xe0, 0, 16, 0x4a, 0x46, 0x49, 0x46, 0, 1, 1, 0, 0, 1, 0, 1, 0, 0];
/** Stand-in image data: start of scan, a few bytes, end of image. */
export const SCAN = [0xff, 0xda, 0, 4, 1, 2, 0x55, 0x66, 0xff, 0xd9];

/** An APP1 segment of `tiff`, its length field counting `lengthDelta` bytes more than it holds. */
export function exifSegment(tiff: Uint8Array, lengthDelta = 0): number[] {
  const length = 2 + EXIF_HEADER.length + tiff.length + lengthDelta;
  return [0xff, 0xe1, (length >> 8) & 0xff, length & 0xff, ...EXIF_HEADER, ...tiff];
}

/** FF D8, the given segments, then the scan. */
export function jpegOf(...segments: number[][]): Uint8Array<ArrayBuffer> {
  return Uint8Array.from([0xff, 0xd8, ...segments.flat(), ...SCAN]);
}

/** Where the TIFF header of the first segment lands in `jpegOf(app0?, exifSegment(..))`. */
export const tiffStartAfter = (before: number[][]) => 2 + before.flat().length + 10;

function u32be(value: number): number[] {
  return [(value >>> 24) & 0xff, (value >>> 16) & 0xff, (value >>> 8) & 0xff, value & 0xff];
}

function box(type: string, body: number[]): number[] {
  return [...u32be(8 + body.length), ...[...type].map((c) => c.charCodeAt(0)), ...body];
}

function infe(id: number, type: string): number[] {
  return box("infe", [2, 0, 0, 0, (id >> 8) & 0xff, id & 0xff, 0, 0, ...[...type].map((c) => c.charCodeAt(0)), 0]);
}

export interface HeifOptions {
  /** Added to the Exif item's extent length in iloc. */
  lengthDelta?: number;
  /** Leaves the Exif item out of iloc. */
  unlocated?: boolean;
  /** Added to the meta box's size field. */
  metaDelta?: number;
}

/**
 * ftyp, meta (hdlr, iinf with an image item 1 and an Exif item 2, iloc
 * version 0 with 4-byte offsets and lengths), then mdat holding the image
 * bytes and the Exif item (its 4-byte offset to the TIFF header, "Exif\0\0",
 * the TIFF block).
 */
export function heifOf(
  tiff: Uint8Array,
  options: HeifOptions = {},
): { bytes: Uint8Array<ArrayBuffer>; tiffStart: number } {
  const ftyp = box(
    "ftyp",
    [..."heic"]
      .map((c) => c.charCodeAt(0))
      .concat(
        [0, 0, 0, 0],
        [..."mif1heic"].map((c) => c.charCodeAt(0)),
      ),
  );
  const image = [0, 0, 0, 4, 0x26, 1, 0xaf, 0x13];
  const item = [...u32be(EXIF_HEADER.length), ...EXIF_HEADER, ...tiff];
  const iinf = box("iinf", [0, 0, 0, 0, 0, 2, ...infe(1, "hvc1"), ...infe(2, "Exif")]);
  const hdlr = box("hdlr", [
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    ...[..."pict"].map((c) => c.charCodeAt(0)),
    ...new Array<number>(13).fill(0),
  ]);
  const location = (id: number, offset: number, length: number) => [
    0,
    id,
    0,
    0,
    0,
    1,
    ...u32be(offset),
    ...u32be(length),
  ];
  const ilocOf = (imageAt: number, itemAt: number) => {
    const items = [location(1, imageAt, image.length)];
    if (options.unlocated !== true) items.push(location(2, itemAt, item.length + (options.lengthDelta ?? 0)));
    return box("iloc", [0, 0, 0, 0, 0x44, 0, 0, items.length, ...items.flat()]);
  };
  // The iloc size does not depend on the offsets: lay out once, then fill in.
  const metaBody = (iloc: number[]) => [0, 0, 0, 0, ...hdlr, ...iinf, ...iloc];
  const metaLength = 8 + metaBody(ilocOf(0, 0)).length;
  const mdatStart = ftyp.length + metaLength;
  const imageAt = mdatStart + 8;
  const itemAt = imageAt + image.length;
  const meta = box("meta", metaBody(ilocOf(imageAt, itemAt)));
  const metaSize = meta.length + (options.metaDelta ?? 0);
  meta.splice(0, 4, ...u32be(metaSize));
  const bytes = Uint8Array.from([...ftyp, ...meta, ...box("mdat", [...image, ...item])]);
  return { bytes, tiffStart: itemAt + 4 + EXIF_HEADER.length };
}

/** The 16-bit value at `at` in `order`. */
export function read16(bytes: Uint8Array, at: number, order: ByteOrder): number {
  const a = bytes[at] ?? 0;
  const b = bytes[at + 1] ?? 0;
  return order === "II" ? a | (b << 8) : (a << 8) | b;
}

/** The positions where two equally long byte arrays differ. */
export function changedPositions(before: Uint8Array, after: Uint8Array): number[] {
  const changed: number[] = [];
  for (let i = 0; i < before.length; i += 1) if (before[i] !== after[i]) changed.push(i);
  return changed;
}
