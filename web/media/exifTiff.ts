// The TIFF block inside an Exif payload: its GPS directory wiped in place and
// its orientation reset, every read and write kept between the TIFF header
// and the end of the block that holds it.

/** Bytes of one value of each TIFF field type; other types count as 1 byte. */
export const TIFF_TYPE_SIZES: Readonly<Record<number, number>> = {
  1: 1, // BYTE
  2: 1, // ASCII
  3: 2, // SHORT
  4: 4, // LONG
  5: 8, // RATIONAL
  6: 1, // SBYTE
  7: 1, // UNDEFINED
  8: 2, // SSHORT
  9: 4, // SLONG
  10: 8, // SRATIONAL
  11: 4, // FLOAT
  12: 8, // DOUBLE
};

const TAG_GPS_INFO = 0x8825;
const TAG_ORIENTATION = 0x0112;
const ENTRY_SIZE = 12;
/** Byte order (2), the 42 (2) and the IFD0 offset (4). */
const HEADER_SIZE = 8;

/** Reads and writes of one TIFF block in its byte order. */
class TiffView {
  private readonly little: boolean;

  constructor(
    readonly bytes: Uint8Array,
    readonly header: number,
  ) {
    // "II" is little-endian; anything else is read as big-endian.
    this.little = bytes[header] === 0x49 && bytes[header + 1] === 0x49;
  }

  u16(at: number): number {
    const a = this.bytes[at] ?? 0;
    const b = this.bytes[at + 1] ?? 0;
    return this.little ? a | (b << 8) : (a << 8) | b;
  }

  u32(at: number): number {
    const high = this.u16(this.little ? at + 2 : at);
    const low = this.u16(this.little ? at : at + 2);
    return high * 0x10000 + low;
  }

  setU16(at: number, value: number): void {
    const high = (value >> 8) & 0xff;
    const low = value & 0xff;
    this.bytes[at] = this.little ? low : high;
    this.bytes[at + 1] = this.little ? high : low;
  }
}

/** Where IFD0 starts, or null when its count would not fit in the block. */
function ifd0Of(view: TiffView, end: number): number | null {
  if (view.header + HEADER_SIZE > end) return null;
  const ifd0 = view.header + view.u32(view.header + 4);
  return ifd0 + 2 > end ? null : ifd0;
}

/** The positions of a directory's entries that lie wholly inside the block. */
function entriesOf(view: TiffView, ifd: number, end: number): number[] {
  const count = view.u16(ifd);
  const entries: number[] = [];
  for (let index = 0; index < count; index += 1) {
    const entry = ifd + 2 + index * ENTRY_SIZE;
    if (entry + ENTRY_SIZE > end) break;
    entries.push(entry);
  }
  return entries;
}

/**
 * Zeroes the GPS directory of the TIFF block at `header` (its entries and
 * their out-of-line values) and sets its entry count to 0. The pointer in
 * IFD0 and every other byte stay, so all other offsets remain valid. True
 * when a GPS directory with entries was cleared.
 */
export function clearGpsIfd(bytes: Uint8Array, header: number, end: number): boolean {
  const limit = Math.min(end, bytes.length);
  const view = new TiffView(bytes, header);
  const ifd0 = ifd0Of(view, limit);
  if (ifd0 === null) return false;
  let gpsOffset: number | null = null;
  for (const entry of entriesOf(view, ifd0, limit)) {
    if (view.u16(entry) === TAG_GPS_INFO) gpsOffset = view.u32(entry + 8);
  }
  if (gpsOffset === null || gpsOffset === 0) return false;
  const gps = header + gpsOffset;
  if (gps + 2 > limit || view.u16(gps) === 0) return false;
  for (const entry of entriesOf(view, gps, limit)) {
    const size = (TIFF_TYPE_SIZES[view.u16(entry + 2)] ?? 1) * view.u32(entry + 4);
    if (size > 4) {
      const data = header + view.u32(entry + 8);
      if (data + size <= limit) bytes.fill(0, data, data + size);
    }
    bytes.fill(0, entry, entry + ENTRY_SIZE);
  }
  view.setU16(gps, 0);
  return true;
}

/** Writes orientation 1 (upright) into every Orientation entry of IFD0. */
export function resetExifOrientation(bytes: Uint8Array, header: number, end: number): void {
  const limit = Math.min(end, bytes.length);
  const view = new TiffView(bytes, header);
  const ifd0 = ifd0Of(view, limit);
  if (ifd0 === null) return;
  for (const entry of entriesOf(view, ifd0, limit)) {
    if (view.u16(entry) === TAG_ORIENTATION) view.setU16(entry + 8, 1);
  }
}
