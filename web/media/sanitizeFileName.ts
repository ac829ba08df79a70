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
