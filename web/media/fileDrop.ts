// Files dropped onto the window from the desktop: the native drag-and-drop
// events of this web view's window, and the name and media type a dropped
// path gets.
import { useEffect, useRef, useState } from "react";
import type { UnlistenFn } from "../shell/event";
import type { DragDropEvent } from "../shell/webviewWindow";
import { isNativeDragActive } from "./dragOutStatus";
import { isInOpenCache } from "./openCache";

export const MIME_BY_EXTENSION: Readonly<Record<string, string>> = {
  jpg: "image/jpeg",
  jpeg: "image/jpeg",
  png: "image/png",
  gif: "image/gif",
  webp: "image/webp",
  heic: "image/heic",
  heif: "image/heif",
  bmp: "image/bmp",
  svg: "image/svg+xml",
  mp4: "video/mp4",
  mov: "video/quicktime",
  avi: "video/x-msvideo",
  mkv: "video/x-matroska",
  webm: "video/webm",
  pdf: "application/pdf",
  zip: "application/zip",
  doc: "application/msword",
  docx: "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
  xls: "application/vnd.ms-excel",
  xlsx: "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
  txt: "text/plain",
};

const OCTET_STREAM = "application/octet-stream";

/** The last segment of a path ("/" or "\"), "file" when empty. */
export function fileNameOfPath(path: string): string {
  const name = path.slice(Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")) + 1);
  return name === "" ? "file" : name;
}

/** The media type of a name by `table`, "application/octet-stream" when unknown. */
export function mimeOfName(name: string, table: Readonly<Record<string, string>> = MIME_BY_EXTENSION): string {
  const extension = name.slice(name.lastIndexOf(".") + 1).toLowerCase();
  return Object.hasOwn(table, extension) ? (table[extension] ?? OCTET_STREAM) : OCTET_STREAM;
}

export function fileInfoFromPath(path: string): { name: string; type: string } {
  const name = fileNameOfPath(path);
  return { name, type: mimeOfName(name) };
}

/** What the drop watcher needs of the rest of the program. */
export interface FileDropSources {
  /** Subscribes to this window's drag-and-drop stream. */
  subscribe(handler: (event: DragDropEvent) => void): Promise<UnlistenFn>;
  /** True while the user's own drag-out runs. */
  isNativeDragActive(): boolean;
  /** Whether a path lies in the open cache (a file of ours dragged out and back in). */
  isInOpenCache(path: string): boolean | Promise<boolean>;
}

async function shellSubscribe(handler: (event: DragDropEvent) => void): Promise<UnlistenFn> {
  const { getCurrentWebviewWindow } = await import("../shell/webviewWindow");
  return getCurrentWebviewWindow().onDragDropEvent(({ payload }) => handler(payload));
}

/** The window's own stream, the drag-out's flag and the open cache. */
export const DEFAULT_DROP_SOURCES: FileDropSources = {
  subscribe: shellSubscribe,
  isNativeDragActive,
  isInOpenCache,
};

/**
 * Follows the window's drags: `onOver` with whether files hover over it,
 * `onPaths` with the dropped paths not in the open cache, in drop order.
 * Returns the function that stops it.
 */
export function watchFileDrop(
  sources: FileDropSources,
  onOver: (over: boolean) => void,
  onPaths: (paths: string[]) => void,
): () => void {
  let stopped = false;
  let unlisten: UnlistenFn | null = null;
  const handle = (event: DragDropEvent) => {
    if (stopped) return;
    if (event.type === "enter" || event.type === "over") {
      onOver(!sources.isNativeDragActive());
      return;
    }
    onOver(false);
    if (event.type !== "drop" || sources.isNativeDragActive()) return;
    void Promise.all(event.paths.map(async (path) => ((await sources.isInOpenCache(path)) ? null : path))).then(
      (checked) => {
        const paths = checked.filter((path): path is string => path !== null);
        if (!stopped && paths.length > 0) onPaths(paths);
      },
      (error: unknown) => console.warn("[drop] checking the dropped files failed:", error),
    );
  };
  sources.subscribe(handle).then(
    (stop) => {
      if (stopped) stop();
      else unlisten = stop;
    },
    (error: unknown) => console.warn("[drop] listening to drag-and-drop failed:", error),
  );
  return () => {
    stopped = true;
    unlisten?.();
  };
}

/** Whether files are dragged over the window; dropped paths go to the latest `onPaths`. */
export function useFileDrop(
  onPaths: (paths: string[]) => void,
  enabled = true,
  sources: FileDropSources = DEFAULT_DROP_SOURCES,
): boolean {
  const [over, setOver] = useState(false);
  const latest = useRef(onPaths);
  useEffect(() => {
    latest.current = onPaths;
  }, [onPaths]);
  useEffect(() => {
    if (!enabled) return undefined;
    const stop = watchFileDrop(sources, setOver, (paths) => latest.current(paths));
    return () => {
      stop();
      setOver(false);
    };
  }, [enabled, sources]);
  return enabled && over;
}
