// What runs every time the connection comes up: the whole session state
// that depends on the server is fetched again. The steps start in order,
// none waits for another, and each catches its own failure.
import { PERSONAL_TENANT_ID, type AppContext } from "../appContext";
import { redeemPendingInvite } from "../invites";
import { fallBackToPersonal, isWorkspaceRefusal, loadChannels, loadTenants } from "../workspaces";
import { registerDeviceOnce } from "./deviceRegistration";
import { syncUserSettings } from "./userSettings";

async function restoreWorkspace(app: AppContext): Promise<void> {
  const tenantId = app.stores.workspace.get().currentId;
  if (tenantId === PERSONAL_TENANT_ID) return;
  try {
    await app.services.realtime.rpc("switchTenant", { tenant_id: tenantId });
  } catch (error) {
    console.error("switchTenant on reconnect/start failed:", error);
    // A workspace chosen meanwhile is the user's newer choice: it stays.
    if (isWorkspaceRefusal(error) && app.stores.workspace.get().currentId === tenantId) await fallBackToPersonal(app);
  }
}

function start(name: string, step: () => Promise<void>): Promise<void> {
  try {
    return step().catch((error: unknown) => console.error(`[Session] ${name} failed:`, error));
  } catch (error) {
    console.error(`[Session] ${name} failed:`, error);
    return Promise.resolve();
  }
}

/** Answers once every step has settled (for tests; the session does not wait). */
export function runConnectedSteps(app: AppContext): Promise<void> {
  const steps = [
    start("workspace restore", () => restoreWorkspace(app)),
    start("channel load", () => loadChannels(app)),
    start("workspace load", () => loadTenants(app)),
    start("settings sync", () => syncUserSettings(app)),
    start("device registration", () => registerDeviceOnce(app)),
    start("invite redemption", () => redeemPendingInvite(app)),
    start("ICE servers", () => app.seams.refreshIceServers()),
  ];
  return Promise.all(steps).then(() => undefined);
}
