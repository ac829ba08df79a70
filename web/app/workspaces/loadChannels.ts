// The current workspace's channel list from the server. Answers may come
// back in any order: only the newest call's answer is used, and only while
// its workspace is still the current one.
import { listReading, normalizeListedChannel } from "../../server/records";
import { readList } from "../../server/jsonRead";
import { getDeviceId } from "../../server/tokens";
import type { AppContext } from "../appContext";
import { workspaceRuntime } from "./runtime";

// A hidden window may not get animation frames for a long time.
const HIDDEN_FRAME_WAIT_MS = 500;

/** Runs `work` in a task of its own once the next frame has been painted (or soon, when no frame comes). */
function afterNextPaint(work: () => void): void {
  let done = false;
  const run = () => {
    if (done) return;
    done = true;
    work();
  };
  setTimeout(run, HIDDEN_FRAME_WAIT_MS);
  if (typeof requestAnimationFrame === "function") requestAnimationFrame(() => setTimeout(run, 0));
}

export async function loadChannels(app: AppContext): Promise<void> {
  const runtime = workspaceRuntime(app);
  runtime.loadSequence += 1;
  const sequence = runtime.loadSequence;
  const tenantId = app.stores.workspace.get().currentId;
  const deviceId = getDeviceId();
  try {
    const answer = await app.services.realtime.rpc(
      "getChannels",
      deviceId === null ? { tenant_id: tenantId } : { tenant_id: tenantId, device_id: deviceId },
    );
    if (runtime.loadSequence !== sequence || app.stores.workspace.get().currentId !== tenantId) return;
    const list = listReading();
    const channels = readList(answer.channels, (raw) => normalizeListedChannel(raw, list));
    app.stores.channels.set({ channels, confirmed: true });
    // The copy for the next start can wait for the new list's first frame:
    // turning thousands of channels into rows and sending them to the store
    // takes longer than painting them.
    afterNextPaint(() => {
      app.services.cache.replaceCachedChannels(channels).catch((error: unknown) => {
        console.warn("[DB] the channel list was not cached:", error);
      });
    });
  } catch (error) {
    console.error("Failed to load channels:", error);
  }
}

/**
 * Loads the list again soon, for pushes that name a channel it lacks. One
 * load runs at a time; asks while it runs leave one more load queued (its
 * answer may predate the push), and asks while one is queued add nothing.
 * Answers the running chain.
 */
export function reloadChannels(app: AppContext): Promise<void> {
  const runtime = workspaceRuntime(app);
  if (runtime.reload !== null) {
    runtime.reloadQueued = true;
    return runtime.reload;
  }
  const chain = (async () => {
    try {
      do {
        runtime.reloadQueued = false;
        await loadChannels(app);
      } while (runtime.reloadQueued);
    } finally {
      runtime.reload = null;
    }
  })();
  runtime.reload = chain;
  return chain;
}
