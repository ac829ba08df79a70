// Zoom and pan of the active photo slide, kept outside rendering and
// applied straight to the zoom container's transform.
import { useEffect, useLayoutEffect, useMemo, useRef } from "react";
import type { RefObject } from "react";

import { currentZoom } from "../appearance/fontScale";
import {
  clampPan,
  draggedPan,
  GALLERY_DOUBLE_CLICK_ZOOM,
  isZoomed,
  keyTarget,
  panLimits,
  reclamp,
  toZoomPoint,
  UNZOOMED,
  wheelTarget,
  zoomKey,
  zoomToward,
  zoomTransform,
  type PhotoGeometry,
  type Point,
  type ZoomKeyPress,
  type ZoomState,
} from "./galleryZoom";

export interface GalleryZoomOptions {
  /** The zoom container of the active photo slide, or null for a video. */
  container: RefObject<HTMLElement | null>;
  /** Whether the current item allows actions (a video, or a loaded photo). */
  actionsAllowed: boolean;
  /** Rotation of the current photo in degrees. */
  rotation: number;
  /** Called with false when zooming in and true when back at 1: the carousel must not slide while zoomed. */
  onSlidingAllowed: (allowed: boolean) => void;
}

export interface GalleryZoom {
  /** Clamped into [1, 5]; `anchor` in zoom coordinates, the centre when absent. */
  zoomTo(target: number, anchor?: Point, animate?: boolean): void;
  /** Back to 1 at once; also clears the previous slide's container. */
  reset(): void;
  /**
   * Wheel with Ctrl/Cmd, double click and pan presses, as native listeners
   * of the zoom container: the wheel one must not be passive, so that it can
   * keep the page from zooming and the carousel from paging.
   */
  handlers: {
    onWheel: (event: WheelEvent) => void;
    onDoubleClick: (event: MouseEvent) => void;
    onPointerDown: (event: PointerEvent) => void;
  };
  /** Ctrl/Cmd + "+", "-", "0" over a photo: true when the key was used (its default is then prevented). */
  handleKey: (event: ZoomKeyPress & { preventDefault(): void }) => boolean;
  isZoomed(): boolean;
}

const ANIMATION = "transform 0.3s ease";

function photoGeometry(container: HTMLElement, rotation: number): PhotoGeometry | null {
  const photo = container.querySelector("img");
  if (photo === null) return null;
  return {
    // Layout sizes: untouched by the transform and in the page's CSS pixels, as the pan is.
    container: { width: container.offsetWidth, height: container.offsetHeight },
    element: { width: photo.offsetWidth, height: photo.offsetHeight },
    natural: { width: photo.naturalWidth, height: photo.naturalHeight },
    rotation,
  };
}

interface Drag {
  pointerId: number;
  from: Point;
  startPan: Point;
}

export function useGalleryZoom(options: GalleryZoomOptions): GalleryZoom {
  const latest = useRef(options);
  useLayoutEffect(() => {
    latest.current = options;
  });

  const zoom = useMemo(() => {
    let state: ZoomState = UNZOOMED;
    // The element last given a transform, so that a reset after the slide
    // changed still clears the slide that was zoomed.
    let styled: HTMLElement | null = null;
    let slidingAllowed = true;
    let drag: Drag | null = null;

    const cursorFor = () => (drag !== null ? "grabbing" : isZoomed(state.scale) ? "grab" : "");

    function render(element: HTMLElement | null, animate: boolean) {
      if (styled !== null && styled !== element) {
        styled.style.transform = "";
        styled.style.transition = "";
        styled.style.cursor = "";
      }
      styled = element;
      if (element !== null) {
        element.style.transition = animate ? ANIMATION : "none";
        element.style.transform = zoomTransform(state);
        element.style.cursor = cursorFor();
      }
      const allowed = !isZoomed(state.scale);
      if (allowed !== slidingAllowed) {
        slidingAllowed = allowed;
        latest.current.onSlidingAllowed(allowed);
      }
    }

    function zoomTo(target: number, anchor?: Point, animate = false) {
      const { container, actionsAllowed, rotation } = latest.current;
      const element = container.current;
      const photo = element === null ? null : photoGeometry(element, rotation);
      const next = zoomToward(state, target, { anchor, actionsAllowed, photo });
      if (next === null) return;
      state = next;
      render(element, animate);
    }

    function endDrag() {
      if (drag === null) return;
      drag = null;
      window.removeEventListener("pointermove", onDragMove);
      window.removeEventListener("pointerup", onDragEnd);
      window.removeEventListener("pointercancel", onDragEnd);
    }

    function reset() {
      endDrag();
      state = UNZOOMED;
      render(latest.current.container.current, false);
    }

    function onDragMove(event: PointerEvent) {
      if (drag === null || event.pointerId !== drag.pointerId) return;
      const element = latest.current.container.current;
      const photo = element === null ? null : photoGeometry(element, latest.current.rotation);
      const pan = draggedPan(drag.startPan, drag.from, { x: event.clientX, y: event.clientY }, currentZoom());
      state = { scale: state.scale, pan: clampPan(pan, panLimits(state.scale, photo)) };
      render(element, false);
    }

    function onDragEnd(event: PointerEvent) {
      if (drag === null || event.pointerId !== drag.pointerId) return;
      endDrag();
      render(latest.current.container.current, false);
    }

    function pointerPoint(element: HTMLElement, clientX: number, clientY: number): Point {
      return toZoomPoint(element.getBoundingClientRect(), { x: clientX, y: clientY }, state.pan, currentZoom());
    }

    /** Ctrl/Cmd + wheel over the photo; the carousel's own wheel paging never sees it. */
    function onWheel(event: WheelEvent) {
      if (!(event.ctrlKey || event.metaKey)) return;
      const element = latest.current.container.current;
      if (element === null) return;
      event.preventDefault();
      event.stopPropagation();
      zoomTo(wheelTarget(state.scale, event.deltaY), pointerPoint(element, event.clientX, event.clientY));
    }

    function onDoubleClick(event: MouseEvent) {
      if (isZoomed(state.scale)) {
        endDrag();
        state = UNZOOMED;
        render(latest.current.container.current, true);
        return;
      }
      const element = latest.current.container.current;
      if (element === null || !latest.current.actionsAllowed) return;
      zoomTo(GALLERY_DOUBLE_CLICK_ZOOM, pointerPoint(element, event.clientX, event.clientY), true);
    }

    function onPointerDown(event: PointerEvent) {
      // The press keeps its default: the viewer's own mouse-down (its backdrop
      // click) must still see it, and the photo is neither selectable nor draggable.
      if (event.button !== 0 || !isZoomed(state.scale) || drag !== null) return;
      drag = { pointerId: event.pointerId, from: { x: event.clientX, y: event.clientY }, startPan: state.pan };
      window.addEventListener("pointermove", onDragMove);
      window.addEventListener("pointerup", onDragEnd);
      window.addEventListener("pointercancel", onDragEnd);
      render(latest.current.container.current, false);
    }

    function handleKey(event: ZoomKeyPress & { preventDefault(): void }): boolean {
      const key = zoomKey(event);
      if (key === null || latest.current.container.current === null) return false;
      event.preventDefault();
      zoomTo(keyTarget(state.scale, key));
      return true;
    }

    /** The photo turned: the allowed pan changed with it. */
    function refit() {
      if (!isZoomed(state.scale)) return;
      const element = latest.current.container.current;
      if (element === null) return;
      state = reclamp(state, photoGeometry(element, latest.current.rotation));
      render(element, false);
    }

    return {
      api: {
        zoomTo,
        reset,
        handlers: { onWheel, onDoubleClick, onPointerDown },
        handleKey,
        isZoomed: () => isZoomed(state.scale),
      } satisfies GalleryZoom,
      refit,
      dispose: endDrag,
    };
  }, []);

  // A pan in progress when the gallery goes stops listening to the pointer.
  useEffect(() => zoom.dispose, [zoom]);

  useEffect(() => {
    zoom.refit();
  }, [zoom, options.rotation]);

  return zoom.api;
}
