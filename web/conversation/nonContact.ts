// Whether the other side of a direct chat is someone the user knows: a
// friend, or a member of the current (non-personal) workspace. Adding them
// as a contact and blocking them are offered from the banner that says so.
import { i18n } from "../appearance/i18n";
import { PERSONAL_TENANT_ID } from "../app";
import type { Channel } from "../server/records";
import type { Rpc } from "./leaveDecision";

/** The other member of a direct chat, or null when there is none. */
export function directPeerId(channel: Pick<Channel, "type" | "members">, myId: string): string | null {
  if (channel.type !== "direct") return null;
  return channel.members.find((member) => member.user_id !== myId)?.user_id ?? null;
}

/** Whether the peer is a contact; a failed look-up throws (the banner then stays hidden). */
export async function isKnownPeer(rpc: Rpc, peerId: string, tenantId: string): Promise<boolean> {
  const { friends } = await rpc("getFriends", {});
  if ((friends ?? []).some((friend) => friend.id === peerId)) return true;
  if (tenantId === PERSONAL_TENANT_ID) return false;
  const { members } = await rpc("getTenantMembers", { tenant_id: tenantId });
  return (members ?? []).some((member) => member.user_id === peerId || member.user?.id === peerId);
}

const RPC_ERROR_TEXT = /^RPC Error (-?\d+): ([\s\S]*)$/;

/** The code and message of an error text "RPC Error <code>: <message>", or null for another form. */
export function readRpcErrorText(text: string): { code: number; message: string } | null {
  const match = RPC_ERROR_TEXT.exec(text);
  return match === null ? null : { code: Number(match[1]), message: match[2] ?? "" };
}

export type AddContactOutcome =
  | { kind: "added" }
  /** `refused`: the server said 403, so adding is not offered again in this conversation. */
  | { kind: "failed"; refused: boolean; alert: string };

export async function addPeerAsContact(rpc: Rpc, peerId: string): Promise<AddContactOutcome> {
  try {
    await rpc("addFriend", { user_id: peerId });
    return { kind: "added" };
  } catch (error) {
    console.warn("[NonContactBanner] adding the contact failed:", error);
    const parsed = readRpcErrorText(error instanceof Error ? error.message : String(error));
    return {
      kind: "failed",
      refused: parsed?.code === 403,
      alert: parsed === null || parsed.message === "" ? i18n.t("chatArea.addContactFailed") : parsed.message,
    };
  }
}
