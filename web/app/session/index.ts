// Session set-up and push dispatch of the signed-in root.
// (First stub: the session work replaces this file.)
import type { AppContext } from "../appContext";

/** Starts the page-wide wiring and follows the signed-in user; answers the stop. */
export function startSession(app: AppContext): () => void {
  void app;
  return () => {};
}

export function syncUserSettings(app: AppContext): Promise<void> {
  void app;
  return Promise.resolve();
}
