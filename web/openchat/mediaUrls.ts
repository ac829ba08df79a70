// Where a room message's pictures may be loaded from. Sticker images and
// photo URLs are written by the sender: loading a URL on any other host
// would tell that host who reads the room and when. Only storage paths and
// URLs on the storage server's own origin are shown (and signed); anything
// else is left unloaded and the bubble shows its summary text instead.
import { mediaUrlWithAuth } from "../content";
import type { OpenChatMessage } from "../server/featureRecords";
import type { StorageClient } from "../server/storage";

const HAS_SCHEME = /^[a-z][a-z0-9+.-]*:/i;

function storageOrigin(storage: StorageClient): string | null {
  try {
    return new URL(storage.ensureInitialized()).origin;
  } catch {
    return null;
  }
}

/** A storage path, or an http(s) URL on the storage server's origin. */
export function isStorageMedia(url: string, storage: StorageClient): boolean {
  const trimmed = url.trim();
  if (trimmed === "") return false;
  const origin = storageOrigin(storage);
  if (origin === null) return false;
  // "//host/x" and "\\host\x" would be read as another host by the engine.
  if (!HAS_SCHEME.test(trimmed)) return !/^[/\\]{2}/.test(trimmed);
  try {
    const parsed = new URL(trimmed);
    return (parsed.protocol === "http:" || parsed.protocol === "https:") && parsed.origin === origin;
  } catch {
    return false;
  }
}

function absolute(url: string, storage: StorageClient): string {
  return HAS_SCHEME.test(url.trim()) ? url.trim() : storage.getUrl(url.trim());
}

/** The signed sticker image, or null when the sticker points off the storage server. */
export function stickerImageSrc(message: OpenChatMessage, storage: StorageClient): string | null {
  const image = message.metadata?.image_url;
  if (typeof image !== "string" || !isStorageMedia(image, storage)) return null;
  return mediaUrlWithAuth(absolute(image, storage), storage);
}

/** The detail rendition of a photo, or null off the storage server. */
export function photoDetailSrc(url: string, width: number, storage: StorageClient): string | null {
  if (!isStorageMedia(url, storage)) return null;
  return storage.getDetailUrl(absolute(url, storage), width);
}

/** The full-screen rendition of a photo, or null off the storage server. */
export function photoFullscreenSrc(url: string, storage: StorageClient): string | null {
  if (!isStorageMedia(url, storage)) return null;
  return storage.getFullscreenUrl(absolute(url, storage));
}

/** The local previews of one's own photos being sent; nothing else passes as a preview. */
export function localPreviewSrc(url: string): string | null {
  return url.startsWith("blob:") ? url : null;
}
