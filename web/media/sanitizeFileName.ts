// A file name from a message, made safe to use as one name in one folder:
// the sender chooses it, so it must not name another folder or a device.
// eslint-disable-next-line no-control-regex -- control characters are what it removes
const UNSAFE = /[\\/:*?"<>|\u0000-\u001f]/g;

/**
 * Every path separator, reserved character and control character becomes
 * "_"; the result is trimmed. An empty result, and one of dots only ("."
 * and ".." name a folder, not a file; the rest are hidden and nameless),
 * become "file".
 */
export function sanitizeFileName(name: string): string {
  const cleaned = name.replace(UNSAFE, "_").trim();
  return /^\.*$/.test(cleaned) ? "file" : cleaned;
}

// Characters that change how a name is shown rather than what it says:
// controls, format characters (the right-to-left override that shows
// "\u202Etxt.exe" as "exe.txt", isolates, zero-width joiners, the byte-order
// mark) and the line and paragraph separators.
const INVISIBLE = /[\p{Cc}\p{Cf}\p{Zl}\p{Zp}]/gu;

/**
 * The longest name written to disk, in UTF-8 bytes. Linux file systems take
 * 255; the rest leaves room for what a file manager or the save dialog adds
 * ("name (1).pdf").
 */
export const MAX_FILE_NAME_BYTES = 240;

// The ending kept when a name is shortened: a dot and a few letters or digits.
const EXTENSION = /\.[\p{L}\p{N}]{1,16}$/u;

const encoder = new TextEncoder();

function byteLength(text: string): number {
  return encoder.encode(text).length;
}

/** `name` cut to `limit` bytes at a character boundary, its extension kept. */
function boundedName(name: string, limit: number): string {
  if (byteLength(name) <= limit) return name;
  const extension = EXTENSION.exec(name)?.[0] ?? "";
  let room = limit - byteLength(extension);
  let stem = "";
  for (const character of name.slice(0, name.length - extension.length)) {
    room -= byteLength(character);
    if (room < 0) break;
    stem += character;
  }
  return `${stem.trimEnd()}${extension}`;
}

/**
 * A name from someone else made fit to propose or write as a file here:
 * invisible and direction-changing characters are removed, separators and
 * reserved characters become "_" (sanitizeFileName), leading dots go (no
 * hidden file, no "." or ".."), and the name is bounded to
 * MAX_FILE_NAME_BYTES with its extension kept. `fallback` when nothing is left.
 */
export function safeFileName(name: string, fallback: string): string {
  const visible = name.replace(INVISIBLE, "").replace(UNSAFE, "_");
  const shown = visible.trim().replace(/^[.\s]+/, "");
  return shown === "" ? fallback : boundedName(shown, MAX_FILE_NAME_BYTES);
}
