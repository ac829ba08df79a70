// The contacts tab's data: the friends (personal space) or the other
// members (workspace), their roles, the filtered list of the search. The
// list lives in the sidebar and belongs to the space it was loaded for: it
// is not shown in another space, so a switch empties it at once.
import { useEffect, useMemo, useRef, useState } from "react";

import { CONTACTS_CHANGED_EVENT, useApp } from "../app";
import { readList } from "../server/jsonRead";
import type { CachedFriend, FriendToCache } from "../server/localCache";
import {
  listReading,
  normalizeListedUser,
  normalizeTenantMember,
  PERSONAL_TENANT_ID,
  type Tenant,
  type User,
} from "../server/records";
import type { RpcCall } from "../server/rpcCatalogue";
import { alreadyAddedSnapshot } from "./addContact";
import { mayRemove, searchContacts, workspacePeople } from "./contactSearch";
import { createAnswerGate } from "./latestAnswer";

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
  /**
   * The ids already added, for the add-contact dialog about to open; null
   * when the user left the space (or asked again) before it was known.
   */
  addedSnapshot: () => Promise<Set<string> | null>;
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

/** What the loader has shown, with the space it belongs to. */
export interface ContactsData {
  space: string | null;
  contacts: User[];
  roles: ReadonlyMap<string, string>;
  loading: boolean;
}

const NO_ROLES: ReadonlyMap<string, string> = new Map();
const NO_CONTACTS: User[] = [];
export const EMPTY_CONTACTS: ContactsData = { space: null, contacts: NO_CONTACTS, roles: NO_ROLES, loading: false };

export interface ContactsLoaderDeps {
  rpc: RpcCall;
  cache: {
    loadCachedFriends(): Promise<CachedFriend[]>;
    replaceCachedFriends(friends: readonly FriendToCache[]): Promise<void>;
  };
  /** The space on screen now, read again when an answer arrives. */
  currentSpace(): string;
  myId(): string;
  update(change: (previous: ContactsData) => ContactsData): void;
}

export interface ContactsLoader {
  load: () => Promise<void>;
  remove: (user: User) => Promise<void>;
  /** `loaded`: the contacts shown now (the personal space's set is taken from them). */
  addedSnapshot: (loaded: readonly User[]) => Promise<Set<string> | null>;
}

async function cachedFriends(cache: ContactsLoaderDeps["cache"]): Promise<User[]> {
  try {
    const list = listReading();
    return readList(await cache.loadCachedFriends(), (raw) => normalizeListedUser(raw, list));
  } catch (error) {
    // The server's answer may still come.
    console.error("Failed to load contacts:", error);
    return [];
  }
}

/**
 * Each answer is shown only while it is the latest of its kind and the user
 * is still in the space it was asked for; the loading flag belongs to the
 * latest request, wherever the user is by then.
 */
export function createContactsLoader(deps: ContactsLoaderDeps): ContactsLoader {
  const loads = createAnswerGate();
  const snapshots = createAnswerGate();

  async function load(): Promise<void> {
    const space = deps.currentSpace();
    const ticket = loads.begin(space);
    const show = (contacts: User[], roles: ReadonlyMap<string, string>) => {
      if (!ticket.current() || deps.currentSpace() !== space) return;
      deps.update((previous) => ({ ...previous, space, contacts, roles }));
    };
    deps.update((previous) => ({ ...previous, loading: true }));
    try {
      if (space === PERSONAL_TENANT_ID) {
        const cached = await cachedFriends(deps.cache);
        if (cached.length > 0) show(cached, NO_ROLES);
        const answer = await deps.rpc("getFriends", {});
        const list = listReading();
        const friends = readList(answer.friends, (raw) => normalizeListedUser(raw, list));
        if (ticket.current()) {
          show(friends, NO_ROLES);
          // Not awaited; the cache logs its own failure and the list shown stands.
          deps.cache.replaceCachedFriends(friends).catch(() => {});
        }
      } else {
        const answer = await deps.rpc("getTenantMembers", { tenant_id: space });
        const people = workspacePeople(readList(answer.members, normalizeTenantMember), deps.myId());
        show(people.contacts, people.roles);
      }
    } catch (error) {
      console.error("Failed to load contacts:", error);
    } finally {
      if (ticket.current()) deps.update((previous) => ({ ...previous, loading: false }));
    }
  }

  async function remove(user: User): Promise<void> {
    const space = deps.currentSpace();
    try {
      if (space === PERSONAL_TENANT_ID) await deps.rpc("removeFriend", { user_id: user.id });
      else await deps.rpc("removeTenantMember", { tenant_id: space, user_id: user.id });
    } catch (error) {
      console.error("[Sidebar] removeContact failed:", error);
      return;
    }
    deps.update((previous) =>
      previous.space === space
        ? { ...previous, contacts: previous.contacts.filter((contact) => contact.id !== user.id) }
        : previous,
    );
  }

  async function addedSnapshot(loaded: readonly User[]): Promise<Set<string> | null> {
    const space = deps.currentSpace();
    const ticket = snapshots.begin(space);
    const added = await alreadyAddedSnapshot({
      personal: space === PERSONAL_TENANT_ID,
      contacts: loaded,
      currentTenantId: space,
      rpc: deps.rpc,
    });
    return ticket.current() && deps.currentSpace() === space ? added : null;
  }

  return { load, remove, addedSnapshot };
}

/** The contacts of the current space, held by the sidebar; loaded while the contacts tab is active. */
export function useContacts(input: ContactsInput): ContactsState {
  const { currentUser, currentTenantId, tenant, active, searchQuery } = input;
  const { realtime, cache } = useApp().services;
  const [data, setData] = useState<ContactsData>(EMPTY_CONTACTS);
  const spaceRef = useRef(currentTenantId);
  const myIdRef = useRef(currentUser.id);

  // Declared first: the effects below, and every answer, read the space now shown.
  useEffect(() => {
    spaceRef.current = currentTenantId;
    myIdRef.current = currentUser.id;
  }, [currentTenantId, currentUser.id]);

  const loaderRef = useRef<ContactsLoader | null>(null);

  // The loader lives as long as the sidebar.
  useEffect(() => {
    loaderRef.current = createContactsLoader({
      rpc: (method, params) => realtime.rpc(method, params),
      cache,
      currentSpace: () => spaceRef.current,
      myId: () => myIdRef.current,
      update: setData,
    });
  }, [realtime, cache]);

  useEffect(() => {
    if (active) void loaderRef.current?.load();
  }, [active, currentTenantId, realtime, cache]);

  useEffect(() => {
    if (!active) return;
    const reload = () => void loaderRef.current?.load();
    window.addEventListener(CONTACTS_CHANGED_EVENT, reload);
    return () => window.removeEventListener(CONTACTS_CHANGED_EVENT, reload);
  }, [active]);

  const here = data.space === currentTenantId;
  const contacts = here ? data.contacts : NO_CONTACTS;
  const roles = here ? data.roles : NO_ROLES;
  const shown = useMemo(
    () => (searchQuery.trim() === "" ? contacts : searchContacts(contacts, searchQuery)),
    [contacts, searchQuery],
  );
  const personal = currentTenantId === PERSONAL_TENANT_ID;
  const workspaceAdmin = tenant?.is_admin === true;
  const myId = currentUser.id;

  return {
    contacts,
    roles,
    loading: data.loading,
    shown,
    reload: () => loaderRef.current?.load() ?? Promise.resolve(),
    remove: (user) => loaderRef.current?.remove(user) ?? Promise.resolve(),
    canRemove: (user) => mayRemove({ personal, workspaceAdmin, myId, roles }, user),
    addedSnapshot: () => loaderRef.current?.addedSnapshot(contacts) ?? Promise.resolve(null),
  };
}
