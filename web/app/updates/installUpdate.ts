// Installing the update the extension found, with its download progress in
// the update store, then a restart with the window shown. Whenever the
// program cannot install (nothing installable, a refused or failed install),
// the download page opens instead.
import { invoke } from "../../shell/core";
import type { DownloadEvent } from "../../shell/updater";
import type { AppContext, UpdateState } from "../appContext";
import type { Store } from "../../widgets/createStore";
import { installableUpdate } from "./installable";
import { openDownloadPage } from "./openDownloadPage";

function followProgress(store: Store<UpdateState>): (event: DownloadEvent) => void {
  let total = 0;
  let downloaded = 0;
  return (event) => {
    if (event.event === "Started") {
      total = event.contentLength ?? 0;
    } else if (event.event === "Progress") {
      downloaded += event.chunkLength;
      if (total > 0) store.update({ progress: Math.min(1, downloaded / total) });
    }
  };
}

async function relaunchVisibly(): Promise<void> {
  try {
    await invoke("relaunch_visible");
  } catch (error) {
    console.warn("[Updater] relaunch_visible failed, relaunching the process instead:", error);
    const process = await import("../../shell/process");
    await process.relaunch();
  }
}

export async function installUpdate(app: AppContext, url?: string): Promise<void> {
  const store = app.stores.update;
  const update = installableUpdate(app);
  if (update === null) return openDownloadPage(url);
  if (store.get().installing) return;
  store.update({ installing: true, progress: 0 });
  try {
    // Download first, then install: the download reports its progress, and a
    // build that may not install (one not installed as a package) refuses
    // only at the install step.
    await update.download(followProgress(store));
    await update.install();
    await relaunchVisibly();
  } catch (error) {
    console.error("[Updater] install failed:", error);
    store.update({ installing: false });
    await openDownloadPage(url);
  }
}
