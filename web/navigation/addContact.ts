// What the add-contact dialog does besides showing: the ids already added
// when it opens, and adding or inviting one person.
import { readList } from "../server/jsonRead";
import { normalizeTenantMember, type User } from "../server/records";
import type { RpcCall } from "../server/rpcCatalogue";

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
