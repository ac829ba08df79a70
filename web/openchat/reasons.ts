// The texts shown for the server's open-chat refusal reasons.
import { i18n } from "../appearance/i18n";
import { RpcError } from "../server/rpcError";

export const OPEN_CHAT_ERROR_REASONS = {
  closed: "open_chat_closed",
  ownerMustHandOver: "open_chat_owner_must_hand_over",
} as const;

/** Reason code -> its text key under `openChat`. */
const REASON_KEYS: Readonly<Record<string, string>> = {
  open_chat_closed: "reasonClosed",
  open_chat_banned: "reasonBanned",
  open_chat_full: "reasonFull",
  open_chat_nickname_taken: "nicknameTaken",
  open_chat_nickname_invalid: "nicknameInvalid",
  open_chat_phone_required: "phoneRequiredTitle",
  open_chat_requests_off: "requestOff",
  open_chat_request_limit: "requestLimit",
  open_chat_request_sent: "requestAlreadySent",
  open_chat_request_incoming: "requestIncoming",
  open_chat_dm_exists: "dmExists",
  open_chat_target_missing: "targetMissing",
  open_chat_report_limit: "reportLimit",
};

/** The text for a reason code; `openChat.tryAgain` for any other or none. */
export function openChatReasonText(reason: string | null | undefined): string {
  // Own keys only: a reason such as "constructor" must not reach the object's prototype.
  const key =
    reason !== null && reason !== undefined && Object.hasOwn(REASON_KEYS, reason) ? REASON_KEYS[reason] : undefined;
  return i18n.t(`openChat.${key ?? "tryAgain"}`);
}

/** The `reason` of an RpcError; null for other errors. */
export function errorReason(error: unknown): string | null {
  return error instanceof RpcError ? (error.reason ?? null) : null;
}
