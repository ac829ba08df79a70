// The zoom's handlers on the active photo's container, as native listeners:
// React's wheel listener is passive, and a Ctrl + wheel must be able to
// keep the page from zooming and scrolling itself.
import { useEffect, useRef } from "react";

import type { GalleryZoom } from "./useGalleryZoom";

export function useNativeZoomHandlers(element: HTMLElement | null, handlers: GalleryZoom["handlers"]): void {
  const latest = useRef(handlers);
  useEffect(() => {
    latest.current = handlers;
  });
  useEffect(() => {
    if (element === null) return;
    const wheel = (event: WheelEvent) => latest.current.onWheel(event);
    const doubleClick = (event: MouseEvent) => latest.current.onDoubleClick(event);
    const pointerDown = (event: PointerEvent) => latest.current.onPointerDown(event);
    element.addEventListener("wheel", wheel, { passive: false });
    element.addEventListener("dblclick", doubleClick);
    element.addEventListener("pointerdown", pointerDown);
    return () => {
      element.removeEventListener("wheel", wheel);
      element.removeEventListener("dblclick", doubleClick);
      element.removeEventListener("pointerdown", pointerDown);
    };
  }, [element]);
}
