// The windows the conversation opens beside the main one (the gallery and
// the full text): each gets its hand-over record in localStorage before it
// starts, and its opener hears when its creation failed or it went away.
// Outside the shell the page opens itself in a new browser window instead.
import { isInsideShell } from "../shell/core";
import type { WebviewWindowOptions } from "../shell/webviewWindow";

// The window module is loaded on first use, as the shell's modules are.
const windowModule = () => import("../shell/webviewWindow");

export interface AuxWindowEvents {
  /** The shell refused to create the window. */
  onError: (error: string) => void;
  /** The window is gone (closed by the user, by itself or by its opener). */
  onDestroyed: () => void;
}

/** Writes a hand-over record; false when storage refused it (full or off). */
export function storeHandOff(key: string, record: unknown): boolean {
  try {
    localStorage.setItem(key, JSON.stringify(record));
    return true;
  } catch (error) {
    console.error("[Window] hand-over not stored:", key, error);
    return false;
  }
}

export function removeHandOff(key: string): void {
  try {
    localStorage.removeItem(key);
  } catch (error) {
    console.warn("[Window] hand-over not removed:", key, error);
  }
}

/** The parsed record under `key`, or null when there is none or it is not JSON. */
export function readHandOff(key: string): unknown {
  let text: string | null;
  try {
    text = localStorage.getItem(key);
  } catch {
    return null;
  }
  if (text === null) return null;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return null;
  }
}

/** Whether windows can be created here (inside the desktop shell). */
export function windowsAvailable(): boolean {
  return isInsideShell();
}

/** Closes the window labelled `label` when it is open; resolves once it is gone. */
export async function closeWindowByLabel(label: string): Promise<void> {
  const { WebviewWindow } = await windowModule();
  const open = await WebviewWindow.getByLabel(label);
  await open?.close();
}

/**
 * Starts creating the window. A destruction reported before the creation
 * succeeded belongs to an earlier window of the same label and is ignored.
 */
export async function createAuxWindow(
  label: string,
  options: WebviewWindowOptions,
  events: AuxWindowEvents,
): Promise<void> {
  const { WebviewWindow } = await windowModule();
  const created = WebviewWindow.create(label, options);
  let live = false;
  void created.once("shell://created", () => {
    live = true;
  });
  void created.once("shell://error", ({ payload }) => events.onError(payload.error));
  const stop = created.listen("shell://destroyed", () => {
    if (!live) return;
    live = false;
    void stop.then((unlisten) => unlisten());
    events.onDestroyed();
  });
  stop.catch((error: unknown) => console.warn("[Window] no news of the window's end:", label, error));
}

/** The fallback outside the shell: the page itself in a new browser window. */
export function openPageInBrowserWindow(page: string): void {
  window.open(page, "_blank");
}
