// The name proposed when an attachment is saved. The uploader chose the
// attachment's name, so it is reduced to one plain file name before the
// save dialog sees it: no folders, no hidden file, no "." or "..", no
// control or direction-changing characters, no more than a file name holds.
import { safeFileName } from "../media";

/** The last part of `filename` after any "/" or "\", made safe; "download" when nothing is left. */
export function boardSaveName(filename: string): string {
  const lastPart = filename.slice(Math.max(filename.lastIndexOf("/"), filename.lastIndexOf("\\")) + 1);
  return safeFileName(lastPart, "download");
}
