// The Exif segment of a JPEG: found by walking the segments before the
// image data, cleaned of its GPS data in place, copied out for a re-encoded
// photo and put back into one. A segment whose length is below 2 or runs
// past the end of the file ends the walk: such a file is left as it is.
import { clearGpsIfd, resetExifOrientation } from "./exifTiff";

const START_OF_SCAN = 0xda;
const END_OF_IMAGE = 0xd9;
const APP0 = 0xe0;
const APP1 = 0xe1;
const EXIF_ID = [0x45, 0x78, 0x69, 0x66]; // "Exif"
/** FF, marker, length (2), "Exif" (4), two zero bytes. */
const TIFF_FROM_SEGMENT = 10;

/** One segment: `start` at its FF, `end` just past its payload. */
export interface JpegSegment {
  start: number;
  end: number;
}

export function isJpeg(bytes: Uint8Array): boolean {
  return bytes[0] === 0xff && bytes[1] === 0xd8;
}

function lengthAt(bytes: Uint8Array, at: number): number {
  return ((bytes[at] ?? 0) << 8) | (bytes[at + 1] ?? 0);
}

/** The first APP1 segment holding Exif, before the image data; null when there is none or the walk breaks. */
export function findExifSegment(bytes: Uint8Array): JpegSegment | null {
  let offset = 2;
  while (offset + 4 <= bytes.length) {
    if (bytes[offset] !== 0xff) return null;
    const marker = bytes[offset + 1];
    if (marker === START_OF_SCAN || marker === END_OF_IMAGE) return null;
    const length = lengthAt(bytes, offset + 2);
    const end = offset + 2 + length;
    if (length < 2 || end > bytes.length) return null;
    if (marker === APP1 && end >= offset + 8 && EXIF_ID.every((byte, i) => bytes[offset + 4 + i] === byte)) {
      return { start: offset, end };
    }
    offset = end;
  }
  return null;
}

/** Clears the GPS data of the first Exif segment in place; true when there was some. */
export function removeExifGps(bytes: Uint8Array): boolean {
  const segment = findExifSegment(bytes);
  return segment !== null && clearGpsIfd(bytes, segment.start + TIFF_FROM_SEGMENT, segment.end);
}

/**
 * A copy of the JPEG's Exif segment (marker, length and payload) without GPS
 * data and with orientation 1, ready to go into a re-encoded photo; null when
 * the file is no JPEG or has no intact Exif segment.
 */
export function cleanExifSegmentOf(bytes: Uint8Array): Uint8Array | null {
  if (!isJpeg(bytes)) return null;
  const segment = findExifSegment(bytes);
  if (segment === null) return null;
  // FF D8 in front, so the copy walks like a JPEG of its own.
  const copy = new Uint8Array(2 + segment.end - segment.start);
  copy.set([0xff, 0xd8]);
  copy.set(bytes.subarray(segment.start, segment.end), 2);
  removeExifGps(copy);
  resetExifOrientation(copy, 2 + TIFF_FROM_SEGMENT, copy.length);
  return copy.subarray(2);
}

/** Where an Exif segment goes: after the encoder's JFIF APP0 when there is one, else right after FF D8. */
function insertionPoint(jpeg: Uint8Array): number | null {
  if (jpeg[2] !== 0xff || jpeg[3] !== APP0) return 2;
  const length = lengthAt(jpeg, 4);
  const end = 4 + length;
  return length < 2 || end > jpeg.length ? null : end;
}

/** The JPEG with `segment` inserted; a JPEG whose APP0 is broken comes back without it. */
export function insertExif(jpeg: Uint8Array, segment: Uint8Array): Blob {
  const at = isJpeg(jpeg) ? insertionPoint(jpeg) : null;
  if (at === null) return new Blob([jpeg as Uint8Array<ArrayBuffer>], { type: "image/jpeg" });
  return new Blob([jpeg.subarray(0, at), segment, jpeg.subarray(at)] as Uint8Array<ArrayBuffer>[], {
    type: "image/jpeg",
  });
}
