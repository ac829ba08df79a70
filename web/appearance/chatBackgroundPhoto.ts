// The own background photo: chosen with the desktop's file chooser, read
// through the shell, and uploaded to a "background" slot with the type its
// extension names.
import { open } from "../shell/dialog";
import { readFile } from "../shell/fs";
import { presignedUpload, type StoredUpload } from "../server/storage";

export const PHOTO_EXTENSIONS = ["png", "jpg", "jpeg", "webp", "gif"] as const;

const IMAGE_TYPES: Readonly<Record<string, string>> = {
  png: "image/png",
  jpg: "image/jpeg",
  jpeg: "image/jpeg",
  webp: "image/webp",
  gif: "image/gif",
};

export interface PickedPhoto {
  name: string;
  bytes: Uint8Array<ArrayBuffer>;
}

/** The type the file name's extension names; unknown endings are sent as plain bytes. */
export function imageTypeOf(name: string): string {
  const dot = name.lastIndexOf(".");
  const extension = dot < 0 ? "" : name.slice(dot + 1).toLowerCase();
  return IMAGE_TYPES[extension] ?? "application/octet-stream";
}

/** The path's last segment, else a generated JPEG name. */
export function photoFileName(path: string, nowMs: number): string {
  const last = path.split(/[\\/]/).at(-1) ?? "";
  return last === "" ? `chatbg_${nowMs}.jpg` : last;
}

/** One image file from the file chooser, or null when cancelled. */
export async function pickPhotoFile(filterName: string): Promise<PickedPhoto | null> {
  const path = await open({ multiple: false, filters: [{ name: filterName, extensions: [...PHOTO_EXTENSIONS] }] });
  if (path === null) return null;
  return { name: photoFileName(path, Date.now()), bytes: await readFile(path) };
}

export type PictureUpload = (file: Blob, filename: string) => Promise<StoredUpload>;

export const uploadBackground: PictureUpload = (file, filename) =>
  presignedUpload(file, filename, { type: "background" });

/** Uploads the photo; answers its storage path. */
export async function uploadPhoto(photo: PickedPhoto, upload: PictureUpload = uploadBackground): Promise<string> {
  const file = new Blob([photo.bytes], { type: imageTypeOf(photo.name) });
  return (await upload(file, photo.name)).path;
}
