// What the gallery shows of an item: whether it is a video, the URLs of its
// full-screen picture, its video and its strip thumbnail, and where a
// seek key takes a playing video.
import { mediaUrlWithAuth } from "../content";
import type { Attachment } from "../server/records";
import { StorageClient } from "../server/storage";

export const STRIP_THUMB_SIZE = 96;
/** How far Arrow Left / Arrow Right move a playing video, in seconds. */
export const VIDEO_SEEK_SECONDS = 10;

export function isGalleryVideo(attachment: Attachment): boolean {
  return attachment.type === "video" || attachment.mime_type.startsWith("video/");
}

/** A storage path made absolute; items normally carry absolute URLs already. */
function absolute(url: string, storage: StorageClient): string {
  return url === "" || /^(https?|data|blob):/i.test(url) ? url : storage.getUrl(url);
}

export function galleryPhotoUrl(attachment: Attachment, storage = StorageClient.client()): string {
  return storage.getFullscreenUrl(absolute(attachment.original_url, storage));
}

/** The stored file itself, signed: what a video plays and what saving and copying fetch. */
export function galleryOriginalUrl(attachment: Attachment, storage = StorageClient.client()): string {
  return mediaUrlWithAuth(attachment.original_url, storage);
}

/** The strip's thumbnail; null for a video without a still. */
export function stripThumbnailUrl(attachment: Attachment, storage = StorageClient.client()): string | null {
  const source = isGalleryVideo(attachment)
    ? attachment.thumbnail_url
    : attachment.original_url || attachment.thumbnail_url;
  if (source === "") return null;
  return storage.getThumbnailUrl(absolute(source, storage), STRIP_THUMB_SIZE);
}

/**
 * Where a seek of `delta` seconds from `current` lands: never before the
 * start, never past a known end; an unknown length (NaN, or Infinity for a
 * stream) sets no end.
 */
export function seekTarget(current: number, delta: number, duration: number): number {
  const target = Math.max(0, current + delta);
  return Number.isFinite(duration) && duration >= 0 ? Math.min(target, duration) : target;
}
