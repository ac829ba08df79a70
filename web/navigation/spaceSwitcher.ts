// What the space button and the space drawer show about each space: the
// drawer's order, the unread marks and the line under a space's name.
import { firstGrapheme } from "../widgets/channelDisplayName";
import type { Tenant } from "../server/records";

/** The drawer's two groups: the personal space(s) first, then the workspaces, each in the given order. */
export function drawerGroups(tenants: readonly Tenant[]): { defaults: Tenant[]; others: Tenant[] } {
  return {
    defaults: tenants.filter((tenant) => tenant.is_default),
    others: tenants.filter((tenant) => !tenant.is_default),
  };
}

const MAX_SHOWN_UNREAD = 99;

/** The count on a space's badge: "99+" above 99. */
export function unreadBadgeText(count: number): string {
  return count > MAX_SHOWN_UNREAD ? `${MAX_SHOWN_UNREAD}+` : String(count);
}

/** Whether a space other than the current one has unread messages (the current one's count never marks the button). */
export function unreadElsewhere(tenants: readonly Tenant[], currentId: string): boolean {
  return tenants.some((tenant) => tenant.id !== currentId && tenant.unread_count > 0);
}

export interface OwnerTexts {
  /** The text for a workspace the user owns ("My team"). */
  mine: string;
}

/**
 * The second line of a workspace's entry: its slug, then " · " and the
 * owner (the user's own text when the user owns it); the slug alone when
 * no owner is known.
 */
export function workspaceTypeLine(tenant: Tenant, myId: string, texts: OwnerTexts): string {
  const owner = tenant.owner_id !== "" && tenant.owner_id === myId ? texts.mine : tenant.owner_name.trim();
  if (owner === "") return tenant.slug;
  return tenant.slug === "" ? owner : `${tenant.slug} · ${owner}`;
}

/** A workspace's letter: the first character of its name, upper-cased; "W" for a space without a name. */
export function workspaceInitial(name: string): string {
  return firstGrapheme(name.trim()).toUpperCase() || "W";
}
