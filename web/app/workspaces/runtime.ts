// Per-context bookkeeping of the workspace logic that no screen reads:
// the load sequence number and the state of the coalesced reload.
import type { AppContext } from "../appContext";

export interface WorkspaceRuntime {
  /** Bumped by every `loadChannels`; only the newest call's answer is used. */
  loadSequence: number;
  /** The coalesced reload's running chain, if any. */
  reload: Promise<void> | null;
  reloadQueued: boolean;
}

const runtimes = new WeakMap<AppContext, WorkspaceRuntime>();

export function workspaceRuntime(app: AppContext): WorkspaceRuntime {
  let runtime = runtimes.get(app);
  if (runtime === undefined) {
    runtime = { loadSequence: 0, reload: null, reloadQueued: false };
    runtimes.set(app, runtime);
  }
  return runtime;
}
