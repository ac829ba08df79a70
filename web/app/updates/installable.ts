// The package the self-update extension offered at the last check. The
// store only says whether there is one (what the screens need); the handle
// that downloads and installs it stays here, beside its app.
import type { Update } from "../../shell/updater";
import type { AppContext } from "../appContext";

const installables = new WeakMap<AppContext, Update>();

export function setInstallableUpdate(app: AppContext, update: Update | null): void {
  if (update === null) installables.delete(app);
  else installables.set(app, update);
  app.stores.update.update({ installable: update !== null });
}

export function installableUpdate(app: AppContext): Update | null {
  return installables.get(app) ?? null;
}
