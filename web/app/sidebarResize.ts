// Dragging the sidebar's edge: the width follows the pointer while the
// button is held, and the width reached is kept for the next run.
import { currentZoom } from "../appearance/fontScale";
import type { AppContext } from "./appContext";
import { clampSidebarWidth } from "./layout";
import { SIDEBAR_WIDTH_KEY, writeLocal } from "./storageKeys";

export const RESIZING_CLASS = "sidebar-resizing";

/**
 * The sidebar width (CSS px) that puts its right edge under a pointer at
 * `clientX`. The font scale zooms the body, and WebKitGTK reports pointer
 * positions in window pixels while the body's lengths are zoomed CSS
 * pixels, so the pointer position is divided by the zoom.
 */
export function sidebarWidthAtPointer(clientX: number, zoom: number, windowWidth: number): number {
  return clampSidebarWidth(clientX / zoom, windowWidth);
}

/** The handle's mouse-down: follows the pointer until the button is let go. */
export function startSidebarResize(app: AppContext, event: { preventDefault(): void }, doc: Document = document): void {
  event.preventDefault();
  const body = doc.body;
  const win = doc.defaultView ?? window;
  body.style.cursor = "col-resize";
  body.style.userSelect = "none";
  body.classList.add(RESIZING_CLASS);

  const onMove = (move: MouseEvent) => {
    app.stores.view.update({ sidebarWidth: sidebarWidthAtPointer(move.clientX, currentZoom(doc), win.innerWidth) });
  };
  const onUp = () => {
    body.style.cursor = "";
    body.style.userSelect = "";
    body.classList.remove(RESIZING_CLASS);
    writeLocal(SIDEBAR_WIDTH_KEY, String(app.stores.view.get().sidebarWidth));
    doc.removeEventListener("mousemove", onMove);
    doc.removeEventListener("mouseup", onUp);
  };
  doc.addEventListener("mousemove", onMove);
  doc.addEventListener("mouseup", onUp);
}
