// The root's update schedule: the cached marker at once, a check at once,
// then one every hour plus a few minutes drawn once per page, so the
// program's many installations do not ask the server at the same moment.
import type { AppContext } from "../appContext";
import { checkForUpdate } from "./checkForUpdate";
import { cachedUpdateVersion } from "./updateMemory";

export const UPDATE_CHECK_INTERVAL_MS = 60 * 60 * 1000;
export const UPDATE_CHECK_JITTER_MS = 10 * 60 * 1000;

let pageJitterMs: number | null = null;

/** The period between checks; the same for the page's whole life. */
export function updateCheckPeriodMs(): number {
  pageJitterMs ??= Math.random() * UPDATE_CHECK_JITTER_MS;
  return UPDATE_CHECK_INTERVAL_MS + pageJitterMs;
}

/** Starts the checks; answers the stop. */
export function startUpdateChecks(app: AppContext): () => void {
  const cached = cachedUpdateVersion(Date.now());
  app.stores.update.update({ available: cached === null ? null : { version: cached } });
  void checkForUpdate(app);
  const timer = setInterval(() => void checkForUpdate(app), updateCheckPeriodMs());
  return () => clearInterval(timer);
}
