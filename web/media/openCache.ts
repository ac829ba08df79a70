// The open cache: attachments downloaded into a folder of the application
// cache so that the desktop can open, save, reveal or drag them. One folder
// per attachment, named by its id, holding the one downloaded file. The
// client never empties it: a cached file is used again for as long as the
// desktop keeps the cache.
import type { Attachment } from "../server/records";
import { isInsideShell } from "../shell/core";
import { save as saveDialog } from "../shell/dialog";
import { exists, mkdir, readDir, readFile, remove, writeFile } from "../shell/fs";
import { appCacheDir, join } from "../shell/path";
import { fetchMedia, readBodyWithProgress, resolveMediaUrl, type ProgressCallback } from "./mediaFetch";
import { cachedFileName, isSafeAttachmentId, PARTIAL_SUFFIX, proposedSaveName } from "./openCacheNames";

export {
  fetchMedia,
  isExternalMediaUrl,
  readBodyWithProgress,
  resolveMediaUrl,
  type ProgressCallback,
} from "./mediaFetch";
export { extensionForContentType, hasExtension, isSafeAttachmentId, proposedSaveName } from "./openCacheNames";

export const OPEN_CACHE_FOLDER = "halvoren-open";

/** What the open cache reads of an attachment; a link-preview image has no size. */
export type CacheableAttachment = Pick<Attachment, "id" | "original_url" | "filename"> & { size?: number };

// The file actions' shell modules are loaded on first use; start loading
// them now so that the first action does not wait for them.
if (isInsideShell()) {
  for (const load of [() => import("../shell/opener"), () => import("../shell/drag")]) load().catch(() => {});
}

let root: Promise<string> | null = null;

/**
 * The full path of the "halvoren-open" folder, worked out once per run. A
 * failure (no cache directory) is not kept: the next call asks again.
 */
export function openCacheRoot(): Promise<string> {
  if (root === null) {
    const asked = appCacheDir().then((cache) => join(cache, OPEN_CACHE_FOLDER));
    root = asked;
    asked.catch(() => {
      if (root === asked) root = null;
    });
  }
  return root;
}

function errorOf(failure: unknown): Error {
  return failure instanceof Error ? failure : new Error(String(failure));
}

/** The attachment's folder; refuses an id that could name anything but a folder of its own. */
async function folderOf(attachment: CacheableAttachment): Promise<string> {
  if (!isSafeAttachmentId(attachment.id)) {
    throw new Error(`refused to cache the attachment id ${JSON.stringify(attachment.id)}`);
  }
  return join(await openCacheRoot(), attachment.id);
}

/** The folder's downloaded file: its first regular file not ending in ".part". */
async function findCachedFile(folder: string): Promise<string | null> {
  if (!(await exists(folder))) return null;
  const entry = (await readDir(folder)).find(
    (item) => item.isFile && !item.isSymlink && !item.name.endsWith(PARTIAL_SUFFIX),
  );
  return entry === undefined ? null : join(folder, entry.name);
}

/** The local path of the attachment, downloading it first when needed. Throws on failure. */
export async function downloadToCache(attachment: CacheableAttachment, onProgress: ProgressCallback): Promise<string> {
  const folder = await folderOf(attachment);
  const cached = await findCachedFile(folder);
  if (cached !== null) {
    onProgress(1);
    return cached;
  }
  await mkdir(folder, { recursive: true });
  const response = await fetchMedia(resolveMediaUrl(attachment.original_url));
  if (!response.ok) throw new Error(`HTTP ${response.status}`);
  const path = await join(folder, cachedFileName(attachment.filename, response.headers.get("content-type")));
  const bytes = await readBodyWithProgress(response, attachment.size, onProgress);
  try {
    await writeFile(path, bytes);
  } catch (failure) {
    // A partly written file would be taken for the download next time.
    await remove(path).catch(() => {});
    throw errorOf(failure);
  }
  return path;
}

/** The cached file's path, or null; never downloads. */
export async function cachedAttachmentPath(attachment: CacheableAttachment): Promise<string | null> {
  if (!isSafeAttachmentId(attachment.id)) return null;
  return findCachedFile(await folderOf(attachment));
}

function normalised(path: string): string {
  return path.replace(/\\/g, "/").replace(/\/+$/, "");
}

/** Whether the path is inside an attachment folder of the open cache (never the root itself). */
export async function isInOpenCache(path: string): Promise<boolean> {
  try {
    const inside = normalised(path);
    // A ".." step could lead back out of the folder the text begins with.
    if (inside.split("/").includes("..")) return false;
    return inside.startsWith(`${normalised(await openCacheRoot())}/`);
  } catch {
    return false;
  }
}

/** True when saved, false when the user cancelled. Throws on failure. */
export async function saveAttachmentAs(
  attachment: CacheableAttachment,
  title: string,
  onProgress: ProgressCallback,
): Promise<boolean> {
  const target = await saveDialog({ defaultPath: proposedSaveName(attachment.filename), title });
  if (target === null) return false;
  const cached = await downloadToCache(attachment, onProgress);
  await writeFile(target, await readFile(cached));
  try {
    await revealInFolder(target);
  } catch (failure) {
    console.warn("[fileOpen] revealItemInDir failed:", failure);
  }
  return true;
}

/** Opens the file with the desktop's default application for its type. */
export async function openWithDefaultApp(path: string): Promise<void> {
  const opener = await import("../shell/opener");
  await opener.openPath(path);
}

/** Shows the file selected in its folder in the file manager. */
export async function revealInFolder(path: string): Promise<void> {
  const opener = await import("../shell/opener");
  await opener.revealItemInDir(path);
}

/** The text key of the reveal action on this platform. */
export function revealLabelKey(platform: string = typeof navigator === "undefined" ? "" : navigator.platform): string {
  if (platform.includes("Mac")) return "mediaGallery.revealInFinder";
  if (platform.includes("Win")) return "mediaGallery.revealInExplorer";
  return "mediaGallery.revealInFileManager";
}
