// The generated background patterns: real PNGs, served openly under
// "public/" for every file the built-in theme manifest names.
import { inflateSync } from "node:zlib";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { startStandins, type Standins } from "./index.ts";
import { imageSize } from "./objects/imageSize.ts";
import { BACKGROUND_FILES, BACKGROUND_SIZE, backgroundPath } from "./storage/backgrounds.ts";

describe("background fixtures", () => {
  let standins: Standins;
  beforeAll(async () => {
    standins = await startStandins();
  });
  afterAll(() => standins.stop());

  it("serves one distinct PNG per file, also through a thumbnail transform", async () => {
    const seen = new Set<string>();
    for (const file of BACKGROUND_FILES) {
      for (const url of [
        `${standins.urls.storage}/${backgroundPath(file)}`,
        `${standins.urls.storage}/public/w_300,h_300,c_cover,f_webp/images/backgrounds/${file}.png`,
      ]) {
        const response = await fetch(url);
        expect(response.status, url).toBe(200);
        expect(response.headers.get("content-type")).toBe("image/png");
        const bytes = Buffer.from(await response.arrayBuffer());
        expect(imageSize(bytes)).toEqual({ width: BACKGROUND_SIZE, height: BACKGROUND_SIZE });
        // The pixel data inflates to one filter byte and three bytes a pixel per row.
        const idat = bytes.subarray(41, 41 + bytes.readUInt32BE(33));
        expect(inflateSync(idat).length).toBe(BACKGROUND_SIZE * (1 + BACKGROUND_SIZE * 3));
        seen.add(bytes.toString("base64"));
      }
    }
    expect(seen.size).toBe(BACKGROUND_FILES.length);
  });
});
