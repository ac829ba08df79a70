// The contacts tab's pure rules: who is listed in a workspace, the search
// over the loaded people, and who may be removed by the user.
import type { TenantMember, User } from "../server/records";

/** Roles whose holders carry the admin mark and may manage the team. */
const ADMIN_ROLES: ReadonlySet<string> = new Set(["owner", "admin"]);

export function isAdminRole(role: string | undefined): boolean {
  return role !== undefined && ADMIN_ROLES.has(role);
}

export interface WorkspacePeople {
  /** The other members that came with their user record, in the server's order. */
  contacts: User[];
  /** user id -> role, for every member that has one (the user included). */
  roles: Map<string, string>;
}

export function workspacePeople(members: readonly TenantMember[], myId: string): WorkspacePeople {
  const contacts: User[] = [];
  const roles = new Map<string, string>();
  for (const member of members) {
    if (member.role !== "") roles.set(member.user_id, member.role);
    if (member.user_id !== myId && member.user !== null) contacts.push(member.user);
  }
  return { contacts, roles };
}

// One collator for every comparison: a sort of thousands of names would
// otherwise build the locale's rules once per comparison. Made on the first
// search, since it loads the locale's collation data into the page.
let byNickname: Intl.Collator | undefined;

function contains(field: string, query: string): boolean {
  return field !== "" && field.toLowerCase().includes(query);
}

/**
 * The people whose nickname, email or status message holds `query`
 * (case-blind), by nickname with numbers compared as numbers ("user2"
 * before "user10"). A blank query keeps everyone.
 */
export function searchContacts(contacts: readonly User[], query: string): User[] {
  const needle = query.trim().toLowerCase();
  const found = contacts.filter(
    (user) =>
      needle === "" ||
      contains(user.nickname, needle) ||
      contains(user.email, needle) ||
      contains(user.status_message, needle),
  );
  const collator = (byNickname ??= new Intl.Collator(undefined, { numeric: true }));
  return found.sort((a, b) => collator.compare(a.nickname, b.nickname));
}

export interface RemovalRights {
  personal: boolean;
  /** The user is an owner or admin of the current workspace. */
  workspaceAdmin: boolean;
  myId: string;
  roles: ReadonlyMap<string, string>;
}

/**
 * Every friend may be dropped; in a workspace only an admin removes
 * members, never the owner and never themself.
 */
export function mayRemove(rights: RemovalRights, user: User): boolean {
  if (user.id === rights.myId) return false;
  if (rights.personal) return true;
  return rights.workspaceAdmin && rights.roles.get(user.id) !== "owner";
}
