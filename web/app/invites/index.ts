// Invite links: from the desktop's deep links or clicked links to a redeemed code and its outcome.
import type { AppContext } from "../appContext";
import { startDeepLinkIntake } from "./intake";
import { listenForInviteResults } from "./outcome";

export { parseInviteCode } from "./inviteCode";
export { handleInviteLink, redeemPendingInvite, PENDING_INVITE_KEY, INVITE_RESULT_EVENT } from "./redemption";
export type { InviteOutcomeKey, InviteResultDetail } from "./redemption";
export { openInviteChannel } from "./outcome";

/** Deep-link intake for each sign-in and the outcome listener; answers the stop. */
export function startInviteIntake(app: AppContext): () => void {
  const stopResults = listenForInviteResults(app);
  const stopIntake = startDeepLinkIntake(app);
  return () => {
    stopIntake();
    stopResults();
  };
}
