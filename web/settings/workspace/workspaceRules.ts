// The rules of the workspace dialogs that do not depend on the screen:
// the unique id's characters, when each button works, and which text a
// refused call shows.
import type { Tenant, TenantMember } from "../../server/records";

export const NAME_MAX = 50;
export const SLUG_MIN = 3;
export const SLUG_MAX = 50;
export const DESCRIPTION_MAX = 200;

export type SlugStatus = "idle" | "checking" | "available" | "taken" | "checkFailed";

/** Lower case, and only a to z, 0 to 9 and "-" kept. */
export function normaliseSlug(text: string): string {
  return text.toLowerCase().replace(/[^a-z0-9-]/g, "");
}

export function createBlocked(form: { name: string; slug: string; status: SlugStatus; busy: boolean }): boolean {
  return (
    form.busy ||
    form.name.trim() === "" ||
    form.slug.trim().length < SLUG_MIN ||
    form.status === "taken" ||
    form.status === "checking"
  );
}

/** The fields of a create request, or null when the name or the id is not acceptable. */
export function createRequest(form: {
  name: string;
  slug: string;
  description: string;
}): { name: string; slug: string; description?: string } | null {
  const name = form.name.trim();
  const slug = form.slug.trim();
  if (name === "" || slug.length < SLUG_MIN || slug.length > SLUG_MAX) return null;
  const description = form.description.trim();
  return description === "" ? { name, slug } : { name, slug, description };
}

/** The text shown for an error; `fallback` when it has no message or the call timed out. */
export function errorText(error: unknown, fallback: string, timeoutFallback = false): string {
  const message = error instanceof Error ? error.message : typeof error === "string" ? error : "";
  if (message === "") return fallback;
  if (timeoutFallback && message.startsWith("RPC timeout")) return fallback;
  return message;
}

export function managesWorkspace(tenant: Pick<Tenant, "my_role">): boolean {
  return tenant.my_role === "owner" || tenant.my_role === "admin";
}

export function saveBlocked(edit: {
  name: string;
  description: string;
  storedName: string;
  storedDescription: string;
  saving: boolean;
}): boolean {
  const name = edit.name.trim();
  const description = edit.description.trim();
  if (edit.saving || name === "") return true;
  return name === edit.storedName.trim() && description === edit.storedDescription.trim();
}

/** Only the exact name (same case, no trimming) lets the deletion go ahead. */
export function deleteBlocked(typed: string, workspaceName: string, deleting: boolean): boolean {
  return deleting || typed !== workspaceName;
}

/** Owners and admins may remove anyone who is neither themselves nor an owner. */
export function mayRemoveMember(tenant: Pick<Tenant, "my_role">, member: TenantMember, ownId: string): boolean {
  return managesWorkspace(tenant) && member.user_id !== ownId && member.role !== "owner";
}

export function roleTextKey(role: string): string {
  if (role === "owner") return "sidebar.roleOwner";
  if (role === "admin") return "sidebar.roleAdmin";
  return "sidebar.roleTeammate";
}
