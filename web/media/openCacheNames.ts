// The names inside the open cache. Both parts of a cached file's path come
// from the server (the attachment's id names its folder, the sender's file
// name the file), so both are checked before they touch the disk.
import { safeFileName } from "./sanitizeFileName";

const EXTENSION_BY_CONTENT_TYPE: ReadonlyMap<string, string> = new Map([
  ["image/jpeg", "jpg"],
  ["image/png", "png"],
  ["image/gif", "gif"],
  ["image/webp", "webp"],
  ["image/avif", "avif"],
  ["image/svg+xml", "svg"],
  ["image/bmp", "bmp"],
  ["image/heic", "heic"],
]);

/** The extension of a content type (its parameters aside), used only for names without one. */
export function extensionForContentType(contentType: string | null): string | null {
  if (contentType === null) return null;
  const essence = contentType.split(";")[0]?.trim().toLowerCase() ?? "";
  return EXTENSION_BY_CONTENT_TYPE.get(essence) ?? null;
}

/** A dot followed by 1 to 5 letters or digits at the end. */
export function hasExtension(name: string): boolean {
  return /\.[a-z0-9]{1,5}$/i.test(name);
}

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;
// A link-preview image's id: the 32-bit hash of its URL in hexadecimal.
const LINK_IMAGE = /^link-image-[0-9a-f]{1,8}$/;

/**
 * Whether an attachment id may name a folder of the open cache: only the
 * server's UUIDs and the ids of link-preview images. Anything else (an id
 * such as "../../.config/autostart") would put the file somewhere else.
 */
export function isSafeAttachmentId(id: string): boolean {
  return UUID.test(id) || LINK_IMAGE.test(id);
}

/** A name ending like this is a download still being written, never a cached file. */
export const PARTIAL_SUFFIX = ".part";

/**
 * The name a download is kept under: the sender's name made safe, with an
 * extension when the type gives one. A sender's name ending in ".part"
 * would never be found again, so that ending becomes "_part".
 */
export function cachedFileName(filename: string, contentType: string | null): string {
  const safe = safeFileName(filename, "file");
  const name = safe.endsWith(PARTIAL_SUFFIX) ? `${safe.slice(0, -PARTIAL_SUFFIX.length)}_part` : safe;
  if (hasExtension(name)) return name;
  const extension = extensionForContentType(contentType);
  return extension === null ? name : `${name}.${extension}`;
}

/** The name the save dialog proposes: "download" for a nameless file, else the sender's name made safe. */
export function proposedSaveName(filename: string): string {
  return filename === "" ? "download" : safeFileName(filename, "file");
}
