// The UI font's licence (SIL Open Font Licence) travels with the font
// files: the build writes it into assets/ beside them.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";

import type { Plugin } from "vite";

export const FONT_LICENCE_FILE = "assets/Pretendard-LICENSE.txt";

export function fontLicence(): Plugin {
  return {
    name: "halvoren-font-licence",
    apply: "build",
    generateBundle() {
      const source = readFileSync(createRequire(import.meta.url).resolve("pretendard/dist/LICENSE.txt"));
      this.emitFile({ type: "asset", fileName: FONT_LICENCE_FILE, source });
    },
  };
}
