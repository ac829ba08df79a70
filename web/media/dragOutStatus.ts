// The one drag-out status of the window (downloading, ready, failed) and
// the native drag flag, both outliving the element that set them.
import { useSyncExternalStore } from "react";

export interface DragOutStatus {
  kind: "downloading" | "ready" | "failed";
  name: string;
  /** 0..1, downloading only. */
  ratio?: number;
}

export type DragOutStatusListener = (status: DragOutStatus | null) => void;

const PNG_DATA_URL = "data:image/png;base64,";

let current: DragOutStatus | null = null;
const listeners = new Set<DragOutStatusListener>();

export function setDragOutStatus(status: DragOutStatus | null): void {
  current = status;
  for (const listener of [...listeners]) listener(status);
}

export function getDragOutStatus(): DragOutStatus | null {
  return current;
}

/** Calls `listener` at once with the current status, then on every change. */
export function subscribeDragOutStatus(listener: DragOutStatusListener): () => void {
  listeners.add(listener);
  listener(current);
  return () => {
    listeners.delete(listener);
  };
}

const subscribeQuietly = (onChange: () => void) => {
  const listener = () => onChange();
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
};

/** The current status, re-rendering on every change. */
export function useDragOutStatus(): DragOutStatus | null {
  return useSyncExternalStore(subscribeQuietly, getDragOutStatus, getDragOutStatus);
}

// Set from the start of a native drag until it ends or the next press
// anywhere in the window (the end may never be heard when the drag is
// abandoned outside the window). Each drag has its own number, so that a
// late end of an earlier drag leaves a later one's flag alone.
let activeDrag = 0;
let dragging = false;

export function isNativeDragActive(): boolean {
  return dragging;
}

function endDrag(drag: number): void {
  if (activeDrag === drag) dragging = false;
}

/**
 * Starts a native drag of a local file with `icon` under the pointer, and
 * resolves once the drag has ended. Does nothing while a native drag runs;
 * throws for an icon that is not a PNG data URL.
 */
export async function startNativeDrag(path: string, icon: string): Promise<void> {
  if (dragging) return;
  if (!icon.startsWith(PNG_DATA_URL)) throw new Error("drag icon must be a PNG data URL");
  const drag = ++activeDrag;
  dragging = true;
  const onPress = () => {
    window.removeEventListener("pointerdown", onPress, true);
    endDrag(drag);
  };
  window.addEventListener("pointerdown", onPress, true);
  try {
    const { startDrag } = await import("../shell/drag");
    await startDrag({ item: [path], icon, mode: "copy" });
  } finally {
    window.removeEventListener("pointerdown", onPress, true);
    endDrag(drag);
  }
}
