// The workspace list and the current workspace: loading the list, making a
// workspace current, and falling back to the personal workspace when the
// server no longer grants the stored one.
import { readList } from "../../server/jsonRead";
import { normalizeTenant } from "../../server/records";
import { PERSONAL_TENANT_ID, type AppContext } from "../appContext";
import { withTenantRead } from "./listEffects";
import { loadChannels } from "./loadChannels";
import { forgetStoredWorkspace, storeWorkspaceId, storeWorkspaceName } from "./workspaceKeys";

/** A refusal that means the workspace is not ours to use any more. */
export function isWorkspaceRefusal(error: unknown): boolean {
  const text = error instanceof Error ? error.message : String(error);
  return /RPC Error (401|403|404)\b/.test(text);
}

/**
 * The personal workspace becomes current, without a message: both keys go
 * and the list empties until `loadChannels` brings the personal one.
 */
export function fallBackToPersonal(app: AppContext): Promise<void> {
  app.stores.workspace.update({ currentId: PERSONAL_TENANT_ID, currentName: "" });
  forgetStoredWorkspace();
  app.stores.channels.set({ channels: [], confirmed: false });
  return loadChannels(app);
}

export async function loadTenants(app: AppContext): Promise<void> {
  try {
    const answer = await app.services.realtime.rpc("getMyTenants");
    const tenants = readList(answer.tenants, normalizeTenant);
    app.stores.workspace.update({ tenants });
    app.services.cache.replaceCachedTenants(tenants).catch((error: unknown) => {
      console.warn("[DB] the workspace list was not cached:", error);
    });
    const { currentId } = app.stores.workspace.get();
    if (currentId === PERSONAL_TENANT_ID) return;
    const current = tenants.find((tenant) => tenant.id === currentId);
    if (current === undefined) {
      await selectTenant(app, PERSONAL_TENANT_ID);
      return;
    }
    app.stores.workspace.update({ currentName: current.name });
    storeWorkspaceName(current.name);
  } catch (error) {
    console.error("Failed to load tenants:", error);
  }
}

export async function selectTenant(app: AppContext, id: string): Promise<void> {
  const workspace = app.stores.workspace;
  const previous = workspace.get();
  const name =
    id === PERSONAL_TENANT_ID
      ? ""
      : (previous.tenants.find((tenant) => tenant.id === id)?.name ?? previous.currentName);
  workspace.set({
    tenants: withTenantRead(previous.tenants, id),
    currentId: id,
    currentName: name,
  });
  storeWorkspaceId(id);
  storeWorkspaceName(name);
  app.stores.view.update({ selectedChannelId: null, selectedContact: null });
  app.stores.channels.set({ channels: [], confirmed: false });

  app.services.realtime.rpc("switchTenant", { tenant_id: id }).catch((error: unknown) => {
    console.error("switchTenant failed:", error);
    if (!isWorkspaceRefusal(error) || id === PERSONAL_TENANT_ID || workspace.get().currentId !== id) return;
    void fallBackToPersonal(app);
  });
  await loadChannels(app);
}
