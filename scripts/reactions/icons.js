// The Noto emoji artwork the reactions are drawn from, read from the
// installed @iconify-json/noto package.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);
const PACKAGE_DIR = require.resolve("@iconify-json/noto/package.json").replace(/package\.json$/, "");

/** @returns {{ version: string, setName: string, author: string, authorUrl: string, license: string, licenseUrl: string }} */
export function packageInfo() {
  const pkg = JSON.parse(readFileSync(`${PACKAGE_DIR}package.json`, "utf8"));
  const info = JSON.parse(readFileSync(`${PACKAGE_DIR}info.json`, "utf8"));
  return {
    version: String(pkg.version),
    setName: String(info.name),
    author: String(info.author.name),
    authorUrl: String(info.author.url),
    license: String(info.license.spdx),
    licenseUrl: String(info.license.url),
  };
}

/**
 * @param {string} name
 * @returns {{ body: string, width: number, height: number }}
 */
export function readIcon(name) {
  const set = JSON.parse(readFileSync(`${PACKAGE_DIR}icons.json`, "utf8"));
  const icon = set.icons[name];
  if (!icon) throw new Error(`no icon ${name}`);
  return { body: icon.body, width: icon.width ?? set.width, height: icon.height ?? set.height };
}

/**
 * The icon name the package's chars.json gives a code point sequence.
 * @param {string} codePoints e.g. "1f44d" or "2764-fe0f"
 */
export function iconNameFor(codePoints) {
  const chars = JSON.parse(readFileSync(`${PACKAGE_DIR}chars.json`, "utf8"));
  const name = chars[codePoints] ?? chars[codePoints.replace(/-fe0f$/, "")];
  if (!name) throw new Error(`no icon for ${codePoints}`);
  return String(name);
}
