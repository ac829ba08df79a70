// The three actions of the file information dialog and the status line
// they leave. Each brings the file into the open cache first; a failure is
// logged and becomes one of two texts for the user.
import type { CacheableAttachment, ProgressCallback } from "./openCache";
import { downloadToCache, openWithDefaultApp, revealInFolder, saveAttachmentAs } from "./openCache";

export type FileAction = "open" | "save" | "reveal";

/** Marks a file that the desktop could not open. */
export class NoAppError extends Error {
  override name = "NoAppError";
}

/** The error texts of a failed action. */
export type FileActionError = "fileInfo.noApp" | "fileInfo.downloadFailed";

export interface FileActionState {
  action: FileAction | null;
  /** The download's share so far; null before anything is known (the save dialog is still open). */
  progress: number | null;
  error: FileActionError | null;
}

export interface FileActionOptions {
  saveTitle: string;
  onProgress: ProgressCallback;
}

async function perform(action: FileAction, attachment: CacheableAttachment, options: FileActionOptions): Promise<void> {
  switch (action) {
    case "open": {
      const path = await downloadToCache(attachment, options.onProgress);
      try {
        await openWithDefaultApp(path);
      } catch (failure) {
        // The file is here; the desktop has nothing to open it with.
        throw new NoAppError(String(failure), { cause: failure });
      }
      return;
    }
    case "save":
      await saveAttachmentAs(attachment, options.saveTitle, options.onProgress);
      return;
    case "reveal":
      await revealInFolder(await downloadToCache(attachment, options.onProgress));
      return;
  }
}

/** Runs the action to its end; answers the error text to show, or null. Never throws. */
export async function runFileAction(
  action: FileAction,
  attachment: CacheableAttachment,
  options: FileActionOptions,
): Promise<FileActionError | null> {
  try {
    await perform(action, attachment, options);
    return null;
  } catch (failure) {
    console.error(`[FileInfo] ${action} failed:`, failure);
    return failure instanceof NoAppError ? "fileInfo.noApp" : "fileInfo.downloadFailed";
  }
}

export interface FileInfoStatus {
  key: "fileInfo.downloading" | "fileInfo.opening" | FileActionError | null;
  values?: { percent: number };
  error: boolean;
}

/** The status line: the download's percentage, then "Opening…"; the error after a failure; else nothing. */
export function fileInfoStatus(state: FileActionState): FileInfoStatus {
  if (state.action !== null) {
    if (state.progress === null) return { key: null, error: false };
    if (state.progress < 1) {
      return { key: "fileInfo.downloading", values: { percent: Math.round(state.progress * 100) }, error: false };
    }
    return { key: "fileInfo.opening", error: false };
  }
  return state.error === null ? { key: null, error: false } : { key: state.error, error: true };
}
