// The window-wide status line of drag-out downloads; the root shows it once.
export function DragOutStatusToast() {
  return null;
}
