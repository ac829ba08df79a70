// What the add-contact dialog does besides showing: the ids already added
// when it opens, adding or inviting one person, and the lookup of a person
// by their exact username while the user types.
import { readList } from "../server/jsonRead";
import { normalizeTenantMember, normalizeUser, type User } from "../server/records";
import type { RpcCall } from "../server/rpcCatalogue";
import { createAnswerGate } from "./latestAnswer";

/** The ids already added, taken when the dialog opens (a fresh member list in a workspace). */
export async function alreadyAddedSnapshot(input: {
  personal: boolean;
  contacts: readonly User[];
  currentTenantId: string;
  rpc: RpcCall;
}): Promise<Set<string>> {
  if (input.personal) return new Set(input.contacts.map((contact) => contact.id));
  try {
    const answer = await input.rpc("getTenantMembers", { tenant_id: input.currentTenantId });
    return new Set(readList(answer.members, normalizeTenantMember).map((member) => member.user_id));
  } catch (error) {
    // Every person then offers the invite button; the server refuses a second invitation.
    console.error("[Sidebar] members for the add dialog failed:", error);
    return new Set();
  }
}

/** Adds a friend (personal space) or invites a member; answers whether the server took it. */
export async function addOrInviteUser(input: {
  personal: boolean;
  currentTenantId: string;
  userId: string;
  rpc: RpcCall;
}): Promise<boolean> {
  try {
    if (input.personal) await input.rpc("addFriend", { user_id: input.userId });
    else await input.rpc("inviteTenantMember", { tenant_id: input.currentTenantId, user_id: input.userId });
    return true;
  } catch (error) {
    console.error("Failed to add/invite:", error);
    return false;
  }
}

export const LOOKUP_DELAY_MS = 400;

export interface LookupState {
  results: User[];
  /** A lookup is waiting for the typing to rest or for the server. */
  running: boolean;
}

export const IDLE_LOOKUP: LookupState = { results: [], running: false };

export interface UsernameLookup {
  /** The lookup text changed (as typed). */
  change(text: string): void;
  /** The dialog closed: nothing pending lands any more. */
  dispose(): void;
}

/**
 * One lookup 400 ms after the last change of the text; a change drops the
 * pending one and any answer still on its way, so only the answer for the
 * text in the field is ever shown. While a lookup waits the state says
 * running: "no result" is only claimed once the server has said so.
 */
export function createUsernameLookup(deps: {
  rpc: RpcCall;
  update(change: (previous: LookupState) => LookupState): void;
}): UsernameLookup {
  const gate = createAnswerGate();
  let timer: ReturnType<typeof setTimeout> | null = null;

  const stopPending = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    gate.cancel();
  };

  async function run(username: string): Promise<void> {
    timer = null;
    const ticket = gate.begin(username);
    let results: User[];
    try {
      const answer = await deps.rpc("findUserByUsername", { username });
      results = readList(answer.users, normalizeUser);
    } catch (error) {
      console.error("[Sidebar] findUserByUsername failed:", error);
      results = [];
    }
    if (ticket.current()) deps.update(() => ({ results, running: false }));
  }

  return {
    change(text) {
      stopPending();
      const username = text.trim();
      if (username === "") {
        deps.update(() => IDLE_LOOKUP);
        return;
      }
      deps.update((previous) => ({ ...previous, running: true }));
      timer = setTimeout(() => void run(username), LOOKUP_DELAY_MS);
    },
    dispose: stopPending,
  };
}
