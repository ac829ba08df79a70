// Whether the main window is in front of the user: a notification then
// becomes a toast inside it instead of a desktop notification.
import { getCurrentWindow } from "../../shell/window";

/** Focused and visible. When the shell cannot tell, the window counts as in front. */
export async function isWindowActive(): Promise<boolean> {
  try {
    const current = getCurrentWindow();
    const [focused, visible] = await Promise.all([current.isFocused(), current.isVisible()]);
    return focused && visible;
  } catch {
    return true;
  }
}
