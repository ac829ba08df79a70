// Files picked or dropped become file items. A local file's size is read
// first; only a photo within its limit is then read into memory (it is
// prepared there), so an over-limit photo is refused without being read and
// videos and other files stay on disk until their parts are sent.
import { fileNameOfPath, MIME_BY_EXTENSION, mimeOfName } from "../media";
import type { OpenDialogOptions } from "../shell/dialog";
import { readFile, stat } from "../shell/fs";
import { kindOf, sizeLimitOf, type FileItem } from "./uploadRules";

/** The photo and video picker's table: the media rows of the shared one. */
export const PHOTO_PICKER_MIME: Readonly<Record<string, string>> = Object.fromEntries(
  Object.entries(MIME_BY_EXTENSION).filter(([, type]) => kindOf(type) !== "file"),
);

export const PHOTO_PICKER_EXTENSIONS: readonly string[] = Object.keys(PHOTO_PICKER_MIME);

/** What intake needs of the file access. */
export interface LocalFiles {
  size(path: string): Promise<number>;
  read(path: string): Promise<Uint8Array<ArrayBuffer>>;
}

export const SHELL_FILES: LocalFiles = {
  size: async (path) => (await stat(path)).size,
  read: (path) => readFile(path),
};

/** A file item for a local path, typed by `table` (the picker's or the drop's). */
export async function itemFromPath(
  path: string,
  files: LocalFiles,
  table: Readonly<Record<string, string>> = MIME_BY_EXTENSION,
): Promise<FileItem> {
  const name = fileNameOfPath(path);
  const type = mimeOfName(name, table);
  const size = await files.size(path);
  const item: FileItem = { path, name, size, type };
  if (kindOf(type) === "image" && size <= sizeLimitOf(type)) {
    item.file = new File([await files.read(path)], name, { type });
  }
  return item;
}

/** Items for chosen or dropped paths, in their order. */
export function itemsFromPaths(
  paths: readonly string[],
  files: LocalFiles,
  table: Readonly<Record<string, string>> = MIME_BY_EXTENSION,
): Promise<FileItem[]> {
  return Promise.all(paths.map((path) => itemFromPath(path, files, table)));
}

/** Items from the system file chooser: sent as files, never prepared as photos or videos. */
export function itemsFromChooser(chosen: Iterable<File>): FileItem[] {
  return Array.from(chosen, (file) => ({
    file,
    name: file.name,
    size: file.size,
    type: file.type,
    asFile: true,
  }));
}

/** The native open dialog for several files. */
export type OpenFiles = (options: OpenDialogOptions & { multiple: true }) => Promise<string[] | null>;

/**
 * The attach menu's photo and video picker: several files, filtered to the
 * picker's extensions (`filterName` is the filter's shown name). Nothing
 * chosen gives no items.
 */
export async function pickPhotoItems(openFiles: OpenFiles, files: LocalFiles, filterName: string): Promise<FileItem[]> {
  const chosen = await openFiles({
    multiple: true,
    filters: [{ name: filterName, extensions: [...PHOTO_PICKER_EXTENSIONS] }],
  });
  if (chosen === null || chosen.length === 0) return [];
  return itemsFromPaths(chosen, files, PHOTO_PICKER_MIME);
}
