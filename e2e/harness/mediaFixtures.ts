// Real media files made at test time with the machine's own tools: H.264/AAC
// MP4 clips and MP3 tracks by GStreamer, JPEG photos (with a camera's Exif
// block: orientation and a GPS position) and HEIC photos by libheif's
// encoder, and a one-page PDF. Each function writes into `dir` and answers
// the file's path.
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { runChecked } from "./command.js";

const GST = "gst-launch-1.0";
const TOOL_TIMEOUT_MS = 120_000;

export interface VideoOptions {
  width: number;
  height: number;
  seconds: number;
  /** A sine tone as an AAC track; true when absent. */
  audio?: boolean;
  /** videotestsrc's pattern: "ball" moves, "smpte" is bright bars, "black" is dark. */
  pattern?: string;
}

/** An MP4 of H.264 video (30 frames a second) and, unless `audio` is false, AAC stereo audio. */
export async function makeVideo(dir: string, name: string, options: VideoOptions): Promise<string> {
  const path = join(dir, name);
  const frames = Math.round(options.seconds * 30);
  const video = [
    "videotestsrc",
    `num-buffers=${frames}`,
    `pattern=${options.pattern ?? "ball"}`,
    "!",
    `video/x-raw,width=${options.width},height=${options.height},framerate=30/1`,
    "!",
    "videoconvert",
    "!",
    "openh264enc",
    "bitrate=6000000",
    "!",
    "h264parse",
    "!",
    "mp4mux",
    "name=mux",
    "!",
    "filesink",
    `location=${path}`,
  ];
  const audio =
    options.audio === false
      ? []
      : [...sineTone(options.seconds), "!", "avenc_aac", "bitrate=128000", "!", "aacparse", "!", "mux."];
  await runChecked(GST, ["-q", ...video, ...audio], process.env, TOOL_TIMEOUT_MS);
  return path;
}

/** A stereo 44.1 kHz sine tone of `seconds`, as raw audio ready for an encoder. */
function sineTone(seconds: number): string[] {
  return [
    "audiotestsrc",
    `num-buffers=${Math.ceil((seconds * 44100) / 1024)}`,
    "samplesperbuffer=1024",
    "!",
    "audio/x-raw,rate=44100,channels=2",
    "!",
    "audioconvert",
  ];
}

/** An MP3 of a sine tone. */
export async function makeAudio(dir: string, name: string, seconds: number): Promise<string> {
  const path = join(dir, name);
  await runChecked(
    GST,
    ["-q", ...sineTone(seconds), "!", "lamemp3enc", "!", "filesink", `location=${path}`],
    process.env,
    TOOL_TIMEOUT_MS,
  );
  return path;
}

export interface PhotoOptions {
  width: number;
  height: number;
  /** Adds a GPS IFD of five entries (two reference letters and three RATIONAL triples). */
  gps?: boolean;
  /** The Exif orientation (1..8); none is written when absent and there is no GPS either. */
  orientation?: number;
}

/** The position the fixtures' GPS block holds: 37° 33' 59.4" N, 126° 58' 40.7" E at 12:34:56. */
export const FIXTURE_GPS = { latitude: [37, 33, 59.4], longitude: [126, 58, 40.7], time: [12, 34, 56] } as const;

/** A JPEG (quality 90) of a test pattern, with an Exif block when `gps` or `orientation` is given. */
export async function makeJpeg(dir: string, name: string, options: PhotoOptions): Promise<string> {
  const path = join(dir, name);
  await runChecked(
    GST,
    [
      "-q",
      "videotestsrc",
      "num-buffers=1",
      "pattern=smpte",
      "!",
      `video/x-raw,width=${options.width},height=${options.height}`,
      "!",
      "videoconvert",
      "!",
      "jpegenc",
      "quality=90",
      "!",
      "filesink",
      `location=${path}`,
    ],
    process.env,
    TOOL_TIMEOUT_MS,
  );
  if (options.gps === true || options.orientation !== undefined) {
    const exif = exifSegment({ gps: options.gps === true, orientation: options.orientation ?? 1 });
    writeFileSync(path, withExif(readFileSync(path), exif));
  }
  return path;
}

/** A HEIC photo of a test pattern, made from a JPEG (its Exif block goes into the HEIC's Exif item). */
export async function makeHeic(dir: string, name: string, options: PhotoOptions): Promise<string> {
  const source = await makeJpeg(dir, `${name}.source.jpg`, options);
  const path = join(dir, name);
  await runChecked("heif-enc", ["-q", "60", source, "-o", path], process.env, TOOL_TIMEOUT_MS);
  return path;
}

/** A one-page PDF holding `text`. */
export function makePdf(dir: string, name: string, text = "Halvoren test document"): string {
  const path = join(dir, name);
  const stream = `BT /F1 18 Tf 72 720 Td (${text.replace(/[()\\]/g, "")}) Tj ET`;
  const objects = [
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
    `<< /Length ${stream.length} >>\nstream\n${stream}\nendstream`,
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  ];
  let body = "%PDF-1.4\n";
  const offsets: number[] = [];
  objects.forEach((object, index) => {
    offsets.push(body.length);
    body += `${index + 1} 0 obj\n${object}\nendobj\n`;
  });
  const xref = body.length;
  body += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const offset of offsets) body += `${String(offset).padStart(10, "0")} 00000 n \n`;
  body += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  writeFileSync(path, body, "latin1");
  return path;
}

// --- Exif -------------------------------------------------------------------

const SHORT = 3;
const LONG = 4;
const ASCII = 2;
const RATIONAL = 5;

interface Entry {
  tag: number;
  type: number;
  count: number;
  /** Inline value (at most 4 bytes) or out-of-line data. */
  data: Buffer;
}

function rationals(values: readonly number[]): Buffer {
  const out = Buffer.alloc(values.length * 8);
  values.forEach((value, index) => {
    const denominator = Number.isInteger(value) ? 1 : 100;
    out.writeUInt32BE(Math.round(value * denominator), index * 8);
    out.writeUInt32BE(denominator, index * 8 + 4);
  });
  return out;
}

function short(value: number): Buffer {
  const out = Buffer.alloc(2);
  out.writeUInt16BE(value);
  return out;
}

/** An IFD at `offset` (TIFF-relative, big-endian) with its out-of-line data right after it. */
function ifd(entries: readonly Entry[], offset: number): Buffer {
  const table = Buffer.alloc(2 + entries.length * 12 + 4);
  table.writeUInt16BE(entries.length, 0);
  let dataOffset = offset + table.length;
  const data: Buffer[] = [];
  entries.forEach((entry, index) => {
    const at = 2 + index * 12;
    table.writeUInt16BE(entry.tag, at);
    table.writeUInt16BE(entry.type, at + 2);
    table.writeUInt32BE(entry.count, at + 4);
    if (entry.data.length <= 4) {
      entry.data.copy(table, at + 8);
    } else {
      table.writeUInt32BE(dataOffset, at + 8);
      data.push(entry.data);
      dataOffset += entry.data.length;
    }
  });
  return Buffer.concat([table, ...data]);
}

/** A complete big-endian ("MM") Exif APP1 segment (FF E1, length, "Exif\0\0", TIFF block). */
export function exifSegment(options: { gps: boolean; orientation: number }): Buffer {
  const header = Buffer.from([0x4d, 0x4d, 0x00, 0x2a, 0x00, 0x00, 0x00, 0x08]);
  const ifd0Entries = (gpsOffset: number): Entry[] => [
    { tag: 0x0112, type: SHORT, count: 1, data: short(options.orientation) },
    ...(options.gps
      ? [
          {
            tag: 0x8825,
            type: LONG,
            count: 1,
            data: Buffer.from([0, 0, 0, 0].map((_, i) => (gpsOffset >> (24 - 8 * i)) & 0xff)),
          },
        ]
      : []),
  ];
  const ifd0Size = ifd(ifd0Entries(0), 8).length;
  const gpsOffset = 8 + ifd0Size;
  const parts = [header, ifd(ifd0Entries(gpsOffset), 8)];
  if (options.gps) {
    parts.push(
      ifd(
        [
          { tag: 0x0001, type: ASCII, count: 2, data: Buffer.from("N\0", "latin1") },
          { tag: 0x0002, type: RATIONAL, count: 3, data: rationals(FIXTURE_GPS.latitude) },
          { tag: 0x0003, type: ASCII, count: 2, data: Buffer.from("E\0", "latin1") },
          { tag: 0x0004, type: RATIONAL, count: 3, data: rationals(FIXTURE_GPS.longitude) },
          { tag: 0x0007, type: RATIONAL, count: 3, data: rationals(FIXTURE_GPS.time) },
        ],
        gpsOffset,
      ),
    );
  }
  const tiff = Buffer.concat(parts);
  const payload = Buffer.concat([Buffer.from("Exif\0\0", "latin1"), tiff]);
  const segment = Buffer.alloc(4);
  segment.writeUInt16BE(0xffe1, 0);
  segment.writeUInt16BE(payload.length + 2, 2);
  return Buffer.concat([segment, payload]);
}

/** The JPEG with `exif` inserted after its JFIF APP0 segment (or right after FF D8). */
export function withExif(jpeg: Buffer, exif: Buffer): Buffer {
  let at = 2;
  if (jpeg[2] === 0xff && jpeg[3] === 0xe0) at = 4 + jpeg.readUInt16BE(4);
  return Buffer.concat([jpeg.subarray(0, at), exif, jpeg.subarray(at)]);
}

/**
 * The GPS entry count of a JPEG's first Exif block: null when the file has no
 * Exif block or no GPS pointer. A cleared position reads 0.
 */
export function jpegGpsEntryCount(jpeg: Buffer): number | null {
  if (jpeg[0] !== 0xff || jpeg[1] !== 0xd8) return null;
  let offset = 2;
  while (offset + 4 <= jpeg.length && jpeg[offset] === 0xff) {
    const marker = jpeg[offset + 1];
    if (marker === 0xda || marker === 0xd9) return null;
    const length = jpeg.readUInt16BE(offset + 2);
    if (marker === 0xe1 && jpeg.toString("latin1", offset + 4, offset + 8) === "Exif") {
      return gpsEntryCountInTiff(jpeg, offset + 10, offset + 2 + length);
    }
    offset += 2 + length;
  }
  return null;
}

/** The GPS entry count of the TIFF block at `tiff`, read no further than `end`. */
export function gpsEntryCountInTiff(bytes: Buffer, tiff: number, end: number): number | null {
  const little = bytes.toString("latin1", tiff, tiff + 2) === "II";
  const u16 = (at: number) => (little ? bytes.readUInt16LE(at) : bytes.readUInt16BE(at));
  const u32 = (at: number) => (little ? bytes.readUInt32LE(at) : bytes.readUInt32BE(at));
  const ifd0 = tiff + u32(tiff + 4);
  if (ifd0 + 2 > end) return null;
  let gps = 0;
  for (let index = 0; index < u16(ifd0); index += 1) {
    const entry = ifd0 + 2 + index * 12;
    if (entry + 12 > end) break;
    if (u16(entry) === 0x8825) gps = u32(entry + 8);
  }
  if (gps === 0 || tiff + gps + 2 > end) return null;
  return u16(tiff + gps);
}
