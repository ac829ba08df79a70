// Invite links: from the desktop's deep links or clicked links to a redeemed code and its outcome.
// (First stub: the invite work replaces this file.)
import type { AppContext } from "../appContext";

export function parseInviteCode(text: string): string | null {
  void text;
  return null;
}

export function handleInviteLink(app: AppContext, text: string): void {
  void [app, text];
}

export function redeemPendingInvite(app: AppContext): Promise<void> {
  void app;
  return Promise.resolve();
}

/** Deep-link intake for each sign-in and the outcome listener; answers the stop. */
export function startInviteIntake(app: AppContext): () => void {
  void app;
  return () => {};
}
