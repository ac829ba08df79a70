// The contacts tab's data: the friends (personal space) or the other
// members (workspace), their roles, the filtered list of the search.
import type { Tenant, User } from "../server/records";

export interface ContactsState {
  contacts: User[];
  /** user id -> role, workspace only. */
  roles: ReadonlyMap<string, string>;
  loading: boolean;
  /** The rows to show: the search result while searching, else every contact. */
  shown: User[];
  reload: () => Promise<void>;
  remove: (user: User) => Promise<void>;
  canRemove: (user: User) => boolean;
}

export interface ContactsInput {
  currentUser: User;
  currentTenantId: string;
  /** The current workspace's record (null in the personal space or while unknown). */
  tenant: Tenant | null;
  /** The contacts tab is the active one. */
  active: boolean;
  /** The sidebar search's settled query ("" when blank). */
  searchQuery: string;
}

export function useContacts(input: ContactsInput): ContactsState {
  void input;
  return {
    contacts: [],
    roles: new Map(),
    loading: false,
    shown: [],
    reload: () => Promise.resolve(),
    remove: () => Promise.resolve(),
    canRemove: () => false,
  };
}
