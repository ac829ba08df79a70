// The texts shown for the server's open-chat refusal reasons.
/* eslint-disable @typescript-eslint/no-unused-vars -- floor plan: filled by the store's owner */
export const OPEN_CHAT_ERROR_REASONS = {
  closed: "open_chat_closed",
  ownerMustHandOver: "open_chat_owner_must_hand_over",
} as const;

/** The text for a reason code; `openChat.tryAgain` for any other or none. */
export function openChatReasonText(_reason: string | null | undefined): string {
  return "";
}

/** The `reason` of an RpcError; null for other errors. */
export function errorReason(_error: unknown): string | null {
  return null;
}
