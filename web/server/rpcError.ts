// The error of a call the server refused, and the reasons features tell apart.
import { isObject, readNumber, readOptionalText, readText, type JsonObject } from "./jsonRead";

/** The `error` member of an answer. */
export interface RpcErrorBody {
  /** Often an HTTP-like status. */
  code: number;
  message: string;
  /** Machine-readable, for example "open_chat_closed". */
  reason?: string;
  details?: JsonObject;
}

/** `details` of the reason "channel_full". */
export interface ChannelFullDetails {
  cap: number;
  /** "workspace": the workspace's limit. */
  scope: string;
}

export type MeetingErrorReason = "meeting_not_found" | "meeting_full" | "meeting_other_device" | "meeting_unavailable";

/** `reason` of the push "meeting.ended" (not an error). */
export type MeetingEndReason = "host_left" | "host_disconnected" | "time_limit";

export type PasswordErrorReason =
  "password_incorrect" | "weak_password" | "password_too_common" | "password_same_as_account";

export type OpenChatErrorReason =
  | "open_chat_closed"
  | "open_chat_banned"
  | "open_chat_full"
  | "open_chat_nickname_taken"
  | "open_chat_nickname_invalid"
  | "open_chat_phone_required"
  | "open_chat_requests_off"
  | "open_chat_request_limit"
  | "open_chat_request_sent"
  | "open_chat_request_incoming"
  | "open_chat_dm_exists"
  | "open_chat_target_missing"
  | "open_chat_report_limit"
  | "open_chat_owner_must_hand_over";

/** Every `reason` of an error answer that a feature tells apart. */
export type RpcErrorReason =
  "channel_full" | MeetingErrorReason | PasswordErrorReason | "rate_limited" | OpenChatErrorReason;

/**
 * A refused call: text "RPC Error " + code + ": " + message, with the body's
 * `code`, `reason` and `details`. Features tell cases apart by `reason` (or,
 * for a few methods, by the code in the text).
 */
export class RpcError extends Error {
  readonly code: number;
  /** The server's reason code, which may be one this client does not know. */
  readonly reason: string | undefined;
  readonly details: JsonObject | undefined;

  constructor(body: RpcErrorBody) {
    super(`RPC Error ${body.code}: ${body.message}`);
    this.name = "RpcError";
    this.code = body.code;
    this.reason = body.reason;
    this.details = body.details;
  }

  /** Whether the server gave this reason; spelt through the known reasons, so a misspelling fails the type check. */
  hasReason(reason: RpcErrorReason): boolean {
    return this.reason === reason;
  }
}

/**
 * The error body of an answer as it arrived: a code that is not a number
 * reads as 0, a message that is not a text as "", a reason that is not a
 * text and details that are not an object as absent.
 */
export function normalizeRpcErrorBody(raw: unknown): RpcErrorBody {
  if (!isObject(raw)) return { code: 0, message: "" };
  const body: RpcErrorBody = { code: readNumber(raw.code), message: readText(raw.message) };
  const reason = readOptionalText(raw.reason);
  if (reason !== undefined) body.reason = reason;
  if (isObject(raw.details)) body.details = raw.details;
  return body;
}
