// The current workspace across runs: its id and its name in web storage.
// Storage that cannot be used leaves the choice for this run only.
import { PERSONAL_TENANT_ID } from "../appContext";

export const LAST_TENANT_KEY = "halvoren_last_tenant";
export const LAST_TENANT_NAME_KEY = "halvoren_last_tenant_name";

function storage(): Storage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

function attempt(write: (store: Storage) => void): void {
  const store = storage();
  if (store === null) return;
  try {
    write(store);
  } catch (error) {
    console.warn("[Workspace] the current workspace could not be stored:", error);
  }
}

/** The workspace the last run ended in; the personal one when none is stored. */
export function readStoredWorkspace(): { id: string; name: string } {
  try {
    const store = storage();
    const id = store?.getItem(LAST_TENANT_KEY) ?? null;
    if (id === null || id === "" || id === PERSONAL_TENANT_ID) return { id: PERSONAL_TENANT_ID, name: "" };
    return { id, name: store?.getItem(LAST_TENANT_NAME_KEY) ?? "" };
  } catch {
    return { id: PERSONAL_TENANT_ID, name: "" };
  }
}

export function storeWorkspaceId(id: string): void {
  attempt((store) => store.setItem(LAST_TENANT_KEY, id));
}

/** An empty name removes the key (the personal workspace has none). */
export function storeWorkspaceName(name: string): void {
  attempt((store) =>
    name === "" ? store.removeItem(LAST_TENANT_NAME_KEY) : store.setItem(LAST_TENANT_NAME_KEY, name),
  );
}

export function forgetStoredWorkspace(): void {
  attempt((store) => {
    store.removeItem(LAST_TENANT_KEY);
    store.removeItem(LAST_TENANT_NAME_KEY);
  });
}
