// Zoom and pan of the active photo slide, kept outside rendering and
// applied straight to the zoom container's transform.
import type { RefObject } from "react";

import type { Point } from "./galleryZoom";

export interface GalleryZoomOptions {
  /** The zoom container of the active photo slide, or null for a video. */
  container: RefObject<HTMLElement | null>;
  /** Whether the current item allows actions (a video, or a loaded photo). */
  actionsAllowed: boolean;
  /** Rotation of the current photo in degrees. */
  rotation: number;
  /** Called with false while zoomed in: the carousel must not slide. */
  onSlidingAllowed: (allowed: boolean) => void;
}

export interface GalleryZoom {
  /** Clamped into [1, 5]; `anchor` in zoom coordinates, the centre when absent. */
  zoomTo(target: number, anchor?: Point, animate?: boolean): void;
  reset(): void;
  /** Wheel with Ctrl/Cmd, double click, pan presses and the keyboard steps. */
  handlers: {
    onWheel: (event: WheelEvent) => void;
    onDoubleClick: (event: MouseEvent) => void;
    onPointerDown: (event: PointerEvent) => void;
  };
  /** Ctrl/Cmd + "+", "-", "0": true when the key was used. */
  handleKey: (event: KeyboardEvent) => boolean;
  isZoomed(): boolean;
}

export function useGalleryZoom(options: GalleryZoomOptions): GalleryZoom {
  void options;
  return {
    zoomTo: () => {},
    reset: () => {},
    handlers: { onWheel: () => {}, onDoubleClick: () => {}, onPointerDown: () => {} },
    handleKey: () => false,
    isZoomed: () => false,
  };
}
