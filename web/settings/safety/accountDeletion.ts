// The rules of deleting the account: the reasons offered, when the delete
// button works, what is sent, and how the session is torn down after the
// server deleted the account.
import type { RpcParams } from "../../server/rpcCatalogue";

/** The reasons offered, in display order, with their text keys. */
export const DELETE_ACCOUNT_REASONS = [
  { code: "no_one_to_talk", key: "sidebar.deleteReasonNoOneToTalk" },
  { code: "other_messenger", key: "sidebar.deleteReasonOtherMessenger" },
  { code: "phone_required", key: "sidebar.deleteReasonPhoneRequired" },
  { code: "app_problem", key: "sidebar.deleteReasonAppProblem" },
  { code: "just_looking", key: "sidebar.deleteReasonJustLooking" },
  { code: "other", key: "sidebar.deleteReasonOther" },
] as const;

export type DeleteReasonCode = (typeof DELETE_ACCOUNT_REASONS)[number]["code"];

export const DELETE_REASON_TEXT_LIMIT = 500;

/**
 * Whether the delete button works: any password for an account that has
 * one; otherwise exactly the keyword of the current language.
 */
export function withdrawEnabled(hasPassword: boolean, typed: string, keyword: string): boolean {
  return hasPassword ? typed !== "" : typed === keyword;
}

export interface DeletionForm {
  hasPassword: boolean;
  typed: string;
  reason: DeleteReasonCode | null;
  reasonText: string;
}

/** The password only for an account with one; the reason and its text only when given. */
export function deletionParams(form: DeletionForm): RpcParams<"deleteAccount"> {
  const params: RpcParams<"deleteAccount"> = {};
  if (form.hasPassword) params.password = form.typed;
  if (form.reason !== null) params.reason = form.reason;
  const text = form.reasonText.trim();
  if (text !== "") params.reason_text = text;
  return params;
}

/** What is left of the session on this computer, and how to drop it. */
export interface SessionTeardown {
  disconnect(): void;
  clearTokens(): Promise<void>;
  forgetIceServers(): Promise<void>;
  clearLocalCache(): Promise<void>;
  reload(): void;
}

/**
 * After the server deleted the account: nothing of it stays behind. Each
 * step runs even when one before it failed, and the reload (into the
 * sign-in screen) always comes last.
 */
export async function tearDownDeletedAccount(session: SessionTeardown): Promise<void> {
  session.disconnect();
  try {
    await session.clearTokens();
  } catch (error) {
    console.error("[Auth] the stored session could not be cleared:", error);
  }
  try {
    await session.forgetIceServers();
  } catch (error) {
    console.error("[ICE] the stored list could not be removed:", error);
  }
  try {
    await session.clearLocalCache();
  } catch (error) {
    // The reload starts signed out either way.
    console.warn("[DB] the local cache could not be emptied:", error);
  }
  session.reload();
}
