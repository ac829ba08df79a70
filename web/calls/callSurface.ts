// What an incoming or failed call does outside the page's own screens: the
// main window comes forward, a web notification, a blocking alert.
import { message } from "../shell/dialog";
import { getCurrentWindow } from "../shell/window";

/** Unminimises, shows and focuses the window this page runs in. */
export async function bringWindowForward(): Promise<void> {
  const window = getCurrentWindow();
  if (await window.isMinimized()) await window.unminimize();
  await window.show();
  await window.setFocus();
}

/** Shown only while the page holds the permission; the desktop's own notices are not asked. */
export function showWebNotification(title: string, body: string): void {
  if (typeof Notification === "undefined" || Notification.permission !== "granted") return;
  try {
    new Notification(title, { body });
  } catch (error) {
    console.warn("[CallManager] notification not shown:", error);
  }
}

/** The desktop's message box; a page outside the shell gets the browser's. */
export function showBlockingAlert(text: string): void {
  message(text, { kind: "error" }).catch((error: unknown) => {
    if (typeof globalThis.alert === "function") globalThis.alert(text);
    else console.error("[CallManager] alert not shown:", text, error);
  });
}
