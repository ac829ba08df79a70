import { describe, expect, it, vi } from "vitest";

import { clearGpsIfd } from "./exifTiff";
import type { ConvertedJpeg } from "./heicConvert";
import type { DecodedImage } from "./imageEngine";
import {
  downscaleImageWith,
  extractCleanExif,
  insertExif,
  stripImageLocation,
  type ImageEngine,
} from "./imagePreparation";
import {
  APP0,
  buildTiff,
  cameraGps,
  changedPositions,
  exifSegment,
  GPS_TAG,
  heifOf,
  jpegOf,
  read16,
  tiffStartAfter,
  type ByteOrder,
} from "./testing/exifFixtures";

const bytesOf = async (blob: Blob) => new Uint8Array(await blob.arrayBuffer());
const jpegFile = (bytes: Uint8Array<ArrayBuffer>, type = "image/jpeg") => new Blob([bytes], { type });

/** The byte ranges (relative to the TIFF header) the GPS wipe must zero. */
function gpsRanges(fixture: ReturnType<typeof buildTiff>, entries: number): [number, number][] {
  return [
    [fixture.gpsIfd, fixture.gpsIfd + 2 + entries * 12],
    ...fixture.gpsData.map(([at, n]) => [at, at + n] as [number, number]),
  ];
}

function expectOnlyZeroedIn(before: Uint8Array, after: Uint8Array, ranges: [number, number][]): void {
  const inside = (at: number) => ranges.some(([start, end]) => at >= start && at < end);
  expect(changedPositions(before, after).filter((at) => !inside(at))).toEqual([]);
  for (const [start, end] of ranges) expect([...after.subarray(start, end)]).toEqual(new Array(end - start).fill(0));
}

describe("stripImageLocation", () => {
  it.each<ByteOrder>(["II", "MM"])("clears a camera's five GPS entries (%s) and nothing else", async (order) => {
    const tiff = buildTiff(order, cameraGps(order));
    const input = jpegOf(APP0, exifSegment(tiff.bytes));
    const at = tiffStartAfter([APP0]);
    const out = await stripImageLocation(jpegFile(input));
    const bytes = await bytesOf(out);

    expect(out.type).toBe("image/jpeg");
    expect(bytes.length).toBe(input.length);
    expect(read16(bytes, at + tiff.gpsIfd, order)).toBe(0);
    const shifted = gpsRanges(tiff, 5).map(([s, e]) => [s + at, e + at] as [number, number]);
    expectOnlyZeroedIn(input, bytes, shifted);
    // The three rational triples were 24 bytes each.
    expect(tiff.gpsData.map(([, length]) => length)).toEqual([24, 24, 24]);
  });

  it("keeps the input's media type, or says JPEG when it has none", async () => {
    const input = jpegOf(exifSegment(buildTiff("II", cameraGps("II")).bytes));
    expect((await stripImageLocation(jpegFile(input, "image/pjpeg"))).type).toBe("image/pjpeg");
    expect((await stripImageLocation(jpegFile(input, ""))).type).toBe("image/jpeg");
  });

  const gpsWith = (patch: (tiff: Uint8Array) => void) => {
    const tiff = buildTiff("MM", cameraGps("MM"));
    patch(tiff.bytes);
    return tiff.bytes;
  };
  const lengthField = (segment: number[], length: number) => [
    ...segment.slice(0, 2),
    length >> 8,
    length & 0xff,
    ...segment.slice(4),
  ];

  it.each<[string, Uint8Array<ArrayBuffer>]>([
    ["a JPEG without Exif", jpegOf(APP0)],
    ["Exif without a GPS entry", jpegOf(exifSegment(buildTiff("II", null).bytes))],
    ["a GPS directory of 0 entries", jpegOf(exifSegment(buildTiff("II", []).bytes))],
    ["a GPS pointer of 0", jpegOf(exifSegment(gpsWith((t) => t.fill(0, 8 + 2 + 2 * 12 + 8, 8 + 2 + 2 * 12 + 12))))],
    ["a GPS pointer past the segment", jpegOf(exifSegment(gpsWith((t) => t.set([0, 0, 0x40, 0], 8 + 2 + 2 * 12 + 8))))],
    ["an IFD0 offset past the segment", jpegOf(exifSegment(gpsWith((t) => t.set([0, 0, 0x40, 0], 4))))],
    ["a TIFF header cut short", jpegOf(exifSegment(Uint8Array.from([0x4d, 0x4d, 0, 42])))],
    ["an Exif segment longer than the file", jpegOf(exifSegment(buildTiff("II", cameraGps("II")).bytes, 4000))],
    [
      "a segment length of 0 before the Exif",
      jpegOf(lengthField(APP0, 0), exifSegment(buildTiff("II", cameraGps("II")).bytes)),
    ],
    [
      "a segment length of 1 before the Exif",
      jpegOf(lengthField(APP0, 1), exifSegment(buildTiff("II", cameraGps("II")).bytes)),
    ],
    [
      "Exif after the start of scan",
      Uint8Array.from([0xff, 0xd8, 0xff, 0xda, 0, 2, ...exifSegment(buildTiff("II", cameraGps("II")).bytes)]),
    ],
    ["a PNG", Uint8Array.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 0])],
    ["a two-byte file", Uint8Array.from([0xff, 0xd8])],
  ])("hands back the very same file for %s", async (_, bytes) => {
    const file = jpegFile(bytes);
    expect(await stripImageLocation(file)).toBe(file);
  });

  it("clears only the GPS entries inside a segment that cuts the directory short, and writes nothing past it", async () => {
    const tiff = buildTiff("II", cameraGps("II"));
    // The segment ends after the GPS count and two entries; the next segment's bytes follow.
    const kept = tiff.bytes.subarray(0, tiff.gpsIfd + 2 + 2 * 12);
    const next = [0xff, 0xe2, 0, 8, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff];
    const input = jpegOf(exifSegment(kept), next);
    const at = tiffStartAfter([]);
    const bytes = await bytesOf(await stripImageLocation(jpegFile(input)));

    const [latitude] = tiff.gpsData;
    const ranges: [number, number][] = [
      [at + tiff.gpsIfd, at + tiff.gpsIfd + 2 + 2 * 12],
      [at + (latitude?.[0] ?? 0), at + (latitude?.[0] ?? 0) + 24],
    ];
    expectOnlyZeroedIn(input, bytes, ranges);
    expect([...bytes.subarray(at + kept.length)]).toEqual([...input.subarray(at + kept.length)]);
  });

  it("clears an entry whose values claim to lie past the segment, but not the bytes it points to", () => {
    const tiff = buildTiff("MM", cameraGps("MM"));
    const latitude = tiff.gpsIfd + 2 + 12;
    tiff.bytes.set([0, 0, 0xff, 0xf0], latitude + 8);
    const block = Uint8Array.from([...tiff.bytes, ...new Array<number>(0x10000).fill(0x77)]);
    expect(clearGpsIfd(block, 0, tiff.bytes.length)).toBe(true);
    expect([...block.subarray(latitude, latitude + 12)]).toEqual(new Array(12).fill(0));
    expect(block.subarray(tiff.bytes.length).every((byte) => byte === 0x77)).toBe(true);
  });

  describe("in a HEIF file's Exif item", () => {
    it.each<ByteOrder>(["II", "MM"])("clears the GPS directory in place (%s)", async (order) => {
      const tiff = buildTiff(order, cameraGps(order));
      const { bytes: input, tiffStart } = heifOf(tiff.bytes);
      const out = await stripImageLocation(new Blob([input], { type: "image/heic" }));
      const bytes = await bytesOf(out);

      expect(out.type).toBe("image/heic");
      expect(bytes.length).toBe(input.length);
      expect(read16(bytes, tiffStart + tiff.gpsIfd, order)).toBe(0);
      expectOnlyZeroedIn(
        input,
        bytes,
        gpsRanges(tiff, 5).map(([s, e]) => [s + tiffStart, e + tiffStart]),
      );
    });

    it.each<[string, Uint8Array<ArrayBuffer>]>([
      ["no GPS entry", heifOf(buildTiff("II", null).bytes).bytes],
      [
        "an Exif item that runs past the file",
        heifOf(buildTiff("II", cameraGps("II")).bytes, { lengthDelta: 50 }).bytes,
      ],
      ["an Exif item with no location", heifOf(buildTiff("II", cameraGps("II")).bytes, { unlocated: true }).bytes],
      ["a meta box longer than the file", heifOf(buildTiff("II", cameraGps("II")).bytes, { metaDelta: 1 << 20 }).bytes],
      [
        "a meta box shorter than its contents",
        heifOf(buildTiff("II", cameraGps("II")).bytes, { metaDelta: -40 }).bytes,
      ],
      ["a file cut inside its meta box", heifOf(buildTiff("II", cameraGps("II")).bytes).bytes.slice(0, 60)],
    ])("hands back the very same file for %s", async (_, bytes) => {
      const file = new Blob([bytes], { type: "image/heic" });
      expect(await stripImageLocation(file)).toBe(file);
    });
  });
});

describe("insertExif and extractCleanExif", () => {
  const segment = [0xff, 0xe1, 0, 4, 0x11, 0x22];

  it.each<[string, number[], number[]]>([
    ["after the encoder's JFIF APP0", [0xff, 0xd8, ...APP0, 0xff, 0xd9], [0xff, 0xd8, ...APP0, ...segment, 0xff, 0xd9]],
    [
      "right after FF D8 without APP0",
      [0xff, 0xd8, 0xff, 0xdb, 0, 2, 0xff, 0xd9],
      [0xff, 0xd8, ...segment, 0xff, 0xdb, 0, 2, 0xff, 0xd9],
    ],
    [
      "nowhere when APP0 runs past the end",
      [0xff, 0xd8, 0xff, 0xe0, 0x10, 0, 0xff, 0xd9],
      [0xff, 0xd8, 0xff, 0xe0, 0x10, 0, 0xff, 0xd9],
    ],
    [
      "nowhere when APP0's length is below 2",
      [0xff, 0xd8, 0xff, 0xe0, 0, 0, 0xff, 0xd9],
      [0xff, 0xd8, 0xff, 0xe0, 0, 0, 0xff, 0xd9],
    ],
  ])("puts the segment %s", async (_, jpeg, expected) => {
    const out = insertExif(Uint8Array.from(jpeg), Uint8Array.from(segment));
    expect(out.type).toBe("image/jpeg");
    expect([...(await bytesOf(out))]).toEqual(expected);
  });

  it("copies the Exif segment without GPS and with orientation 1, the rest of it unchanged", async () => {
    const tiff = buildTiff("MM", cameraGps("MM"), 6);
    const app1 = exifSegment(tiff.bytes);
    const copy = await extractCleanExif(jpegFile(jpegOf(APP0, app1)));
    expect(copy).not.toBeNull();
    const bytes = copy ?? new Uint8Array();
    expect(bytes.length).toBe(app1.length);
    const at = 10;
    const orientationValue = at + 8 + 2 + 12 + 8;
    expect(read16(bytes, orientationValue, "MM")).toBe(1);
    expect(read16(bytes, at + tiff.gpsIfd, "MM")).toBe(0);
    const ranges = [
      ...gpsRanges(tiff, 5).map(([s, e]) => [s + at, e + at] as [number, number]),
      [orientationValue, orientationValue + 2] as [number, number],
    ];
    const changed = changedPositions(Uint8Array.from(app1), bytes);
    expect(changed.every((p) => ranges.some(([s, e]) => p >= s && p < e))).toBe(true);
  });

  it.each<[string, Uint8Array<ArrayBuffer>]>([
    ["a HEIF file", heifOf(buildTiff("II", cameraGps("II")).bytes).bytes],
    ["a JPEG without Exif", jpegOf(APP0)],
  ])("finds nothing to carry in %s", async (_, bytes) => {
    expect(await extractCleanExif(new Blob([bytes]))).toBeNull();
  });
});

describe("downscaleImage", () => {
  /** A JPEG as the engine's encoder writes it: JFIF APP0 first. */
  const encoded = new Blob([jpegOf(APP0)], { type: "image/jpeg" });

  function engine(size: { width: number; height: number } | null, converted: ConvertedJpeg | null = null) {
    const release = vi.fn();
    const fake = {
      release,
      decode: vi.fn((): Promise<DecodedImage | null> =>
        Promise.resolve(size === null ? null : { image: {} as HTMLImageElement, ...size, release }),
      ),
      encodeJpeg: vi.fn<ImageEngine["encodeJpeg"]>(() => Promise.resolve(encoded)),
      convertHeic: vi.fn<ImageEngine["convertHeic"]>(() => Promise.resolve(converted)),
    } satisfies ImageEngine & { release: unknown };
    return fake;
  }

  const camera = jpegOf(APP0, exifSegment(buildTiff("II", cameraGps("II"), 6).bytes));
  const photo = (type: string) => new Blob([camera], { type });

  it.each<
    [
      string,
      string,
      { width: number; height: number },
      { maxEdge?: number; onlyHeic?: boolean },
      [number, number] | null,
    ]
  >([
    ["a 6000 x 4000 PNG", "image/png", { width: 6000, height: 4000 }, {}, null],
    ["a GIF", "IMAGE/GIF", { width: 6000, height: 4000 }, {}, null],
    ["a 4032 x 3024 JPEG", "image/jpeg", { width: 4032, height: 3024 }, {}, [2560, 1920]],
    ["a 3024 x 4032 JPEG", "image/jpeg", { width: 3024, height: 4032 }, {}, [1920, 2560]],
    ["a 2560 x 1440 JPEG", "image/jpeg", { width: 2560, height: 1440 }, {}, null],
    ["a JPEG when only HEIC is converted", "image/jpeg", { width: 8000, height: 6000 }, { onlyHeic: true }, null],
    [
      "a 1200 x 900 HEIC an engine decodes outside the shell",
      "image/heic",
      { width: 1200, height: 900 },
      {},
      [1200, 900],
    ],
    [
      "a HEIF with no limit",
      "image/heif",
      { width: 4000, height: 3000 },
      { maxEdge: Infinity, onlyHeic: true },
      [4000, 3000],
    ],
    ["a picture of no pixels", "image/heic", { width: 0, height: 0 }, {}, null],
  ])("%s", async (_, type, size, options, expected) => {
    const fake = engine(size);
    const out = await downscaleImageWith(fake, photo(type), options);
    if (expected === null) {
      expect(out).toBeNull();
      expect(fake.encodeJpeg).not.toHaveBeenCalled();
      return;
    }
    expect(fake.encodeJpeg).toHaveBeenCalledWith(expect.anything(), ...expected, 0.9);
    expect(out?.type).toBe("image/jpeg");
    expect(fake.release).toHaveBeenCalledTimes(1);
  });

  it("carries the camera's Exif after APP0, without GPS and with orientation 1", async () => {
    const out = await downscaleImageWith(engine({ width: 4032, height: 3024 }), photo("image/jpeg"));
    const bytes = await bytesOf(out ?? new Blob());
    const at = 2 + APP0.length + 10;
    expect([...bytes.subarray(2 + APP0.length, 2 + APP0.length + 2)]).toEqual([0xff, 0xe1]);
    expect(read16(bytes, at + 8 + 2 + 12 + 8, "II")).toBe(1);
    const tiff = buildTiff("II", cameraGps("II"), 6);
    expect(read16(bytes, at + tiff.gpsIfd, "II")).toBe(0);
    expect(read16(bytes, at + 8 + 2 + 2 * 12, "II")).toBe(GPS_TAG);
  });

  it("hands HEIC to the shell and never to the engine, which cannot take it", async () => {
    const jpeg = new Blob([jpegOf(APP0)], { type: "image/jpeg" });
    const heic = engine({ width: 1200, height: 900 }, { jpeg, width: 1200, height: 900 });
    expect(await downscaleImageWith(heic, photo("image/heic"), { maxEdge: 2560 })).toBe(jpeg);
    expect(heic.convertHeic).toHaveBeenCalledWith(expect.any(Blob), 2560);
    expect(heic.decode).not.toHaveBeenCalled();

    const failing = engine({ width: 1200, height: 900 });
    failing.convertHeic.mockRejectedValue("the HEIC file could not be decoded");
    expect(await downscaleImageWith(failing, photo("image/heic"))).toBeNull();
    expect(failing.decode).not.toHaveBeenCalled();

    const undecodable = engine(null, { jpeg, width: 1, height: 1 });
    expect(await downscaleImageWith(undecodable, photo("image/jpeg"))).toBeNull();
    expect(undecodable.convertHeic).not.toHaveBeenCalled();
  });
});
