// Blocking the person a profile shows.
import { CONTACTS_CHANGED_EVENT, dispatchPageEvent } from "../app";
import type { RpcCall } from "../server/rpcCatalogue";

export interface BlockRequest {
  rpc: RpcCall;
  userId: string;
  /** Whether the profile that asked is still on screen. */
  stillShown: () => boolean;
  onBlocked?: () => void;
}

/**
 * Asks the server to block the person; once it has, the caller's follow-up
 * runs (it closes the profile and reloads the lists). When the profile was
 * closed meanwhile, that follow-up would act on whatever is on screen now
 * (another contact, another conversation), so only the contact list reloads.
 * A refusal is logged and changes nothing.
 */
export async function blockPerson({ rpc, userId, stillShown, onBlocked }: BlockRequest): Promise<void> {
  try {
    await rpc("blockUser", { user_id: userId });
  } catch (error) {
    console.error("[UserProfile] block failed", error);
    return;
  }
  if (stillShown()) onBlocked?.();
  else dispatchPageEvent(CONTACTS_CHANGED_EVENT);
}
