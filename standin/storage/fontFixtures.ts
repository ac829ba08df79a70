// The handwriting fonts the storage server publishes under
// "public/halvoren/fonts/", taken from Debian's fonts-nanum-extra. The
// program's built-in font list carries these files' sizes and digests.
// Gaegu is not packaged by Debian: two other Nanum faces stand in for its
// regular and bold files.
import { readFile } from "node:fs/promises";
import type { ObjectStore } from "../objects/store.ts";

const NANUM = "/usr/share/fonts/truetype/nanum";

export const FONT_FIXTURES: readonly { path: string; source: string }[] = [
  { path: "public/halvoren/fonts/nanumPen/NanumPenScript-Regular.ttf", source: `${NANUM}/NanumPen.ttf` },
  { path: "public/halvoren/fonts/gaegu/Gaegu-Regular.ttf", source: `${NANUM}/NanumBrush.ttf` },
  { path: "public/halvoren/fonts/gaegu/Gaegu-Bold.ttf", source: `${NANUM}/NanumBarunpenB.ttf` },
];

/** Publishes every font file that is installed; a missing one is reported and left out. */
export async function publishFontFixtures(store: ObjectStore): Promise<void> {
  await Promise.all(
    FONT_FIXTURES.map(async ({ path, source }) => {
      try {
        store.put(path, await readFile(source), "font/ttf");
      } catch (error) {
        console.warn(`stand-in: font fixture ${source} not published (is fonts-nanum-extra installed?):`, error);
      }
    }),
  );
}
