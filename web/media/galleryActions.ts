// Saving an item where the user chooses, and copying a photo to the system
// clipboard as PNG. Failures are logged only: the gallery has no place for
// an error message, and the buttons return to their normal look.
import { save as saveDialog } from "../shell/dialog";
import { writeFile } from "../shell/fs";
import type { Attachment } from "../server/records";
import { galleryOriginalUrl } from "./galleryMedia";
import { proposedSaveName } from "./openCacheNames";

export interface GallerySaveDeps {
  chooseSavePath(defaultName: string, title: string): Promise<string | null>;
  fetch(url: string): Promise<Response>;
  write(path: string, bytes: Uint8Array<ArrayBuffer>): Promise<void>;
}

export const shellGallerySaveDeps: GallerySaveDeps = {
  chooseSavePath: (defaultName, title) => saveDialog({ defaultPath: defaultName, title }),
  fetch: (url) => fetch(url),
  write: (path, bytes) => writeFile(path, bytes),
};

/** The saved file's path; null when the user chose nothing or the save failed. Never throws. */
export async function saveGalleryItem(
  attachment: Attachment,
  title: string,
  deps: GallerySaveDeps = shellGallerySaveDeps,
): Promise<string | null> {
  try {
    const path = await deps.chooseSavePath(proposedSaveName(attachment.filename), title);
    if (path === null) return null;
    const url = galleryOriginalUrl(attachment);
    console.info("[Gallery] Downloading:", attachment.filename);
    const response = await deps.fetch(url);
    if (!response.ok) {
      console.error("[Gallery] Fetch failed:", response.status, response.statusText);
      return null;
    }
    await deps.write(path, new Uint8Array(await response.arrayBuffer()));
    console.info("[Gallery] Download complete");
    return path;
  } catch (error) {
    console.error("[Gallery] Download failed:", error);
    return null;
  }
}

/** The server refused the photo: the copy ends without a word. */
class PhotoUnavailable extends Error {}

export interface PhotoCopyDeps {
  fetch(url: string): Promise<Response>;
  /** The PNG encoding of the picture in `image`. */
  encodePng(image: Blob): Promise<Blob>;
  /** Hands the clipboard one item; must be called inside the click. */
  writeClipboard(items: ClipboardItem[]): Promise<void>;
}

/** Decodes the picture and draws it at full size, encoded as PNG. */
export async function encodePngWithCanvas(image: Blob): Promise<Blob> {
  const bitmap = await createImageBitmap(image);
  try {
    const canvas = document.createElement("canvas");
    canvas.width = bitmap.width;
    canvas.height = bitmap.height;
    const context = canvas.getContext("2d");
    if (context === null) throw new Error("no 2d canvas");
    context.drawImage(bitmap, 0, 0);
    return await new Promise<Blob>((resolve, reject) => {
      canvas.toBlob((blob) => (blob === null ? reject(new Error("PNG encoding failed")) : resolve(blob)), "image/png");
    });
  } finally {
    bitmap.close();
  }
}

export const browserPhotoCopyDeps: PhotoCopyDeps = {
  fetch: (url) => fetch(url),
  encodePng: encodePngWithCanvas,
  writeClipboard: (items) => navigator.clipboard.write(items),
};

/**
 * Copies the photo as one "image/png" item. The item and the promise of its
 * PNG are made at once, inside the click: the engine then accepts the write
 * even where the page has no clipboard access of its own (a write after an
 * await would be refused). Resolves with whether the photo was copied.
 */
export function copyPhotoAsPng(attachment: Attachment, deps: PhotoCopyDeps = browserPhotoCopyDeps): Promise<boolean> {
  const png = (async () => {
    const response = await deps.fetch(galleryOriginalUrl(attachment));
    if (!response.ok) throw new PhotoUnavailable(`${response.status} ${response.statusText}`);
    return deps.encodePng(await response.blob());
  })();
  // Heard here too, so a refused photo is not also an unhandled rejection.
  png.catch(() => undefined);
  let writing: Promise<void>;
  try {
    writing = deps.writeClipboard([new ClipboardItem({ "image/png": png })]);
  } catch (error) {
    writing = Promise.reject(error instanceof Error ? error : new Error(String(error)));
  }
  return writing.then(
    () => true,
    async (error: unknown) => {
      // The clipboard's own error hides why the data failed: ask the data.
      const cause = await png.then(
        () => error,
        (reason: unknown) => reason,
      );
      if (!(cause instanceof PhotoUnavailable)) console.error("[Gallery] Copy image failed:", cause);
      return false;
    },
  );
}
