// The one drag-out status of the window (downloading, ready, failed) and
// the native drag flag, both outliving the element that set them.
export interface DragOutStatus {
  kind: "downloading" | "ready" | "failed";
  name: string;
  /** 0..1, downloading only. */
  ratio?: number;
}

export type DragOutStatusListener = (status: DragOutStatus | null) => void;

export function setDragOutStatus(status: DragOutStatus | null): void {
  void status;
}

export function subscribeDragOutStatus(listener: DragOutStatusListener): () => void {
  listener(null);
  return () => {};
}

export function isNativeDragActive(): boolean {
  return false;
}

/** Starts a native drag of a local file; throws for an icon that is not a PNG data URL. */
export function startNativeDrag(path: string, icon: string): Promise<void> {
  void path;
  void icon;
  return Promise.reject(new Error("startNativeDrag: not built yet"));
}
