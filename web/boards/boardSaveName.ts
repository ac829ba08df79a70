// The name proposed when an attachment is saved. The uploader chose the
// attachment's name, so it is reduced to one plain file name before the
// save dialog sees it: no folders, no "." or "..", no control characters.
import { sanitizeFileName } from "../media";

// eslint-disable-next-line no-control-regex -- control characters are what it removes
const CONTROL = /[\u0000-\u001f\u007f]/g;

/** The last part of `filename` after any "/" or "\", made safe; "download" when nothing is left. */
export function boardSaveName(filename: string): string {
  const lastPart = filename.slice(Math.max(filename.lastIndexOf("/"), filename.lastIndexOf("\\")) + 1);
  const plain = lastPart.replace(CONTROL, "").trim();
  if (/^\.*$/.test(plain)) return "download";
  return sanitizeFileName(plain);
}
