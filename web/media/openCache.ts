// The open cache: attachments downloaded into a folder of the application
// cache so that the desktop can open, save, reveal or drag them, and the
// fetch helpers that pick the network path of a media URL.
import type { Attachment } from "../server/records";

export const OPEN_CACHE_FOLDER = "halvoren-open";

export type ProgressCallback = (ratio: number) => void;

/** The extension of a content type, used only for names without one. */
export function extensionForContentType(contentType: string | null): string | null {
  void contentType;
  return null;
}

/** A dot followed by 1 to 5 letters or digits at the end. */
export function hasExtension(name: string): boolean {
  void name;
  return false;
}

/** Whether an attachment id may name a folder of the open cache (UUID-shaped or "link-image-" ids). */
export function isSafeAttachmentId(id: string): boolean {
  void id;
  return false;
}

/** The full path of the "halvoren-open" folder, worked out once per run. */
export function openCacheRoot(): Promise<string> {
  return Promise.reject(new Error("openCacheRoot: not built yet"));
}

export function isExternalMediaUrl(url: string): boolean {
  void url;
  return false;
}

export function resolveMediaUrl(urlOrPath: string): string {
  return urlOrPath;
}

export function fetchMedia(url: string): Promise<Response> {
  return fetch(url);
}

export function readBodyWithProgress(
  response: Response,
  expectedSize: number | undefined,
  onProgress: ProgressCallback,
): Promise<Uint8Array<ArrayBuffer>> {
  void expectedSize;
  void onProgress;
  return response.arrayBuffer().then((buffer) => new Uint8Array(buffer));
}

/** The local path of the attachment, downloading it first when needed. Throws on failure. */
export function downloadToCache(attachment: Attachment, onProgress: ProgressCallback): Promise<string> {
  void attachment;
  void onProgress;
  return Promise.reject(new Error("downloadToCache: not built yet"));
}

/** The cached file's path, or null; never downloads. */
export function cachedAttachmentPath(attachment: Attachment): Promise<string | null> {
  void attachment;
  return Promise.resolve(null);
}

export function isInOpenCache(path: string): Promise<boolean> {
  void path;
  return Promise.resolve(false);
}

/** True when saved, false when the user cancelled. Throws on failure. */
export function saveAttachmentAs(
  attachment: Attachment,
  title: string,
  onProgress: ProgressCallback,
): Promise<boolean> {
  void attachment;
  void title;
  void onProgress;
  return Promise.reject(new Error("saveAttachmentAs: not built yet"));
}

export function openWithDefaultApp(path: string): Promise<void> {
  void path;
  return Promise.reject(new Error("openWithDefaultApp: not built yet"));
}

export function revealInFolder(path: string): Promise<void> {
  void path;
  return Promise.reject(new Error("revealInFolder: not built yet"));
}

/** The text key of the reveal action on this platform. */
export function revealLabelKey(): string {
  return "mediaGallery.revealInFileManager";
}
