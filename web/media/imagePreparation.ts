// Photos before upload: the camera's location cleared from JPEG and HEIC
// files in place, large or HEIC photos re-encoded as JPEG with their Exif
// minus the location and with the orientation reset. Nothing here throws:
// on any doubt the caller gets the input back (or nothing) and uploads what
// it has.
import { isIsoMedia, removeHeifExifGps } from "./heicExif";
import { convertHeicInShell, type ConvertedJpeg } from "./heicConvert";
import { decodeImage, encodeJpeg, type DecodedImage } from "./imageEngine";
import { cleanExifSegmentOf, insertExif, isJpeg, removeExifGps } from "./jpegExif";

export { TIFF_TYPE_SIZES, clearGpsIfd, resetExifOrientation } from "./exifTiff";
export { insertExif, removeExifGps } from "./jpegExif";

export const MAX_IMAGE_EDGE = 2560;
export const JPEG_QUALITY = 0.9;
const HEIC_TYPES = new Set(["image/heic", "image/heif"]);
/** Enough to tell a JPEG (2 bytes) or an ISO media file (its ftyp box header) apart. */
const HEAD_BYTES = 8;

export interface DownscaleImageOptions {
  /** Longest side; Infinity for no limit. */
  maxEdge?: number;
  onlyHeic?: boolean;
}

/** What the re-encoding needs of the web engine and the shell; replaced in tests. */
export interface ImageEngine {
  decode(file: Blob): Promise<DecodedImage | null>;
  encodeJpeg(decoded: DecodedImage, width: number, height: number, quality: number): Promise<Blob | null>;
  convertHeic(file: Blob, maxEdge: number): Promise<ConvertedJpeg | null>;
}

export const WEB_IMAGE_ENGINE: ImageEngine = { decode: decodeImage, encodeJpeg, convertHeic: convertHeicInShell };

async function bytesOf(file: Blob): Promise<Uint8Array<ArrayBuffer>> {
  return new Uint8Array(await file.arrayBuffer());
}

/** The file without its GPS data, or the very same file when there is none to clear. Never throws. */
export async function stripImageLocation(file: Blob): Promise<Blob> {
  try {
    const head = await bytesOf(file.slice(0, HEAD_BYTES));
    const remover = isJpeg(head) ? removeExifGps : isIsoMedia(head) ? removeHeifExifGps : null;
    if (remover === null) return file;
    const copy = await bytesOf(file);
    if (!remover(copy)) return file;
    return new Blob([copy], { type: file.type === "" ? "image/jpeg" : file.type });
  } catch (error) {
    console.warn("[Upload] the photo's location could not be cleared; it goes as it is:", error);
    return file;
  }
}

/** The Exif segment of a JPEG file, without GPS data and with orientation 1; null when there is none. */
export async function extractCleanExif(file: Blob): Promise<Uint8Array<ArrayBuffer> | null> {
  const segment = cleanExifSegmentOf(await bytesOf(file));
  return segment === null ? null : new Uint8Array(segment);
}

async function reencode(
  engine: ImageEngine,
  file: Blob,
  decoded: DecodedImage,
  maxEdge: number,
  heic: boolean,
): Promise<Blob | null> {
  const longest = Math.max(decoded.width, decoded.height);
  if (longest === 0 || (longest <= maxEdge && !heic)) return null;
  const scale = Math.min(1, maxEdge / longest);
  const width = Math.max(1, Math.round(decoded.width * scale));
  const height = Math.max(1, Math.round(decoded.height * scale));
  const jpeg = await engine.encodeJpeg(decoded, width, height, JPEG_QUALITY);
  if (jpeg === null) return null;
  const exif = await extractCleanExif(file);
  return exif === null ? jpeg : insertExif(await bytesOf(jpeg), exif);
}

/** `downscaleImage` over the given engine. */
export async function downscaleImageWith(
  engine: ImageEngine,
  file: Blob,
  options: DownscaleImageOptions = {},
): Promise<Blob | null> {
  const maxEdge = options.maxEdge ?? MAX_IMAGE_EDGE;
  const type = file.type.toLowerCase();
  // Animation and transparency are never re-encoded.
  if (type === "image/gif" || type === "image/png") return null;
  const heic = HEIC_TYPES.has(type);
  if (options.onlyHeic === true && !heic) return null;
  try {
    // This engine cannot decode HEIC (its web process ends on the attempt):
    // inside the shell, the shell converts it, and a failure there is final.
    const converted = heic ? await engine.convertHeic(file, maxEdge) : null;
    if (converted !== null) return converted.jpeg;
    const decoded = await engine.decode(file);
    if (decoded === null) return null;
    try {
      return await reencode(engine, file, decoded, maxEdge, heic);
    } finally {
      decoded.release();
    }
  } catch (error) {
    console.warn("[Upload] the photo could not be re-encoded; it goes as it is:", error);
    return null;
  }
}

/** A JPEG of the photo scaled to `maxEdge`, or null: upload the input. Never throws. */
export function downscaleImage(file: Blob, options: DownscaleImageOptions = {}): Promise<Blob | null> {
  return downscaleImageWith(WEB_IMAGE_ENGINE, file, options);
}

/** A photo's pixel size as the engine decodes it, or null (always for HEIC, which the engine cannot take). */
export async function imageSize(file: Blob): Promise<{ width: number; height: number } | null> {
  if (HEIC_TYPES.has(file.type.toLowerCase()) || isIsoMedia(await bytesOf(file.slice(0, HEAD_BYTES)))) return null;
  const decoded = await decodeImage(file).catch(() => null);
  if (decoded === null) return null;
  decoded.release();
  return { width: decoded.width, height: decoded.height };
}
