// The update check, its prompts and the installation.
// (First stub: the update work replaces this file.)
import type { AppContext } from "../appContext";

/** The hourly check; answers the stop. */
export function startUpdateChecks(app: AppContext): () => void {
  void app;
  return () => {};
}

export function installUpdate(app: AppContext, url?: string): Promise<void> {
  void [app, url];
  return Promise.resolve();
}

/** The push `upgrade_required`. */
export function showForcedUpdate(app: AppContext, version: string | undefined, url: string | undefined): void {
  void [app, version, url];
}

/** The forced and optional prompts, above everything (reads the update store). */
export function UpdatePrompts() {
  return null;
}
