// Records the server writes into system messages: one-to-one call logs and
// meeting invitations, and the link preview attached to a message. Each
// reader takes either spelling the server uses (snake_case or camelCase).
import { i18n } from "../appearance/i18n";
import { firstPresent, isObject, readNumber, readOptionalText, readText, type JsonObject } from "../server/jsonRead";
import type { Message } from "../server/records";

export interface CallInfo {
  callType: string;
  connected: boolean;
  duration: number;
  reason: string;
  callerId: string;
  calleeId: string;
}

export interface MeetingInfo {
  meetingId: string;
  code: string;
  title: string;
  hostId: string;
  status: string;
  duration: number;
}

export interface LinkPreview {
  url?: string;
  title?: string;
  description?: string;
  imageUrl?: string;
  siteName?: string;
}

function metadataOf(message: Pick<Message, "metadata">): JsonObject | null {
  const metadata: unknown = message.metadata;
  return isObject(metadata) ? metadata : null;
}

/** The call record of a message; none without a call type, whatever its `system_type` says. */
export function parseCallInfo(message: Pick<Message, "metadata">): CallInfo | null {
  const metadata = metadataOf(message);
  if (metadata === null) return null;
  const callType = readOptionalText(firstPresent(metadata, "call_type", "callType"));
  if (callType === undefined) return null;
  return {
    callType,
    connected: metadata.connected === true,
    duration: readNumber(metadata.duration),
    reason: readText(metadata.reason),
    callerId: readText(firstPresent(metadata, "caller_id", "callerId")),
    calleeId: readText(firstPresent(metadata, "callee_id", "calleeId")),
  };
}

/** The meeting invitation of a message; only a `system_type` of "meeting" is one. */
export function parseMeetingInfo(message: Pick<Message, "metadata">): MeetingInfo | null {
  const metadata = metadataOf(message);
  if (metadata === null || metadata.system_type !== "meeting") return null;
  return {
    meetingId: readText(metadata.meeting_id),
    code: readText(metadata.code),
    title: readText(metadata.title),
    hostId: readText(metadata.host_id),
    status: readOptionalText(metadata.status) ?? "live",
    duration: readNumber(metadata.duration),
  };
}

export function isCallOrMeetingMessage(message: Pick<Message, "metadata">): boolean {
  return parseCallInfo(message) !== null || parseMeetingInfo(message) !== null;
}

/** The preview the server attached; empty members are left out. */
export function parseLinkPreview(message: Pick<Message, "metadata">): LinkPreview | null {
  const metadata = metadataOf(message);
  if (metadata === null) return null;
  const raw = firstPresent(metadata, "link_preview", "linkPreview");
  if (!isObject(raw)) return null;
  const preview: LinkPreview = {};
  const fields: [keyof LinkPreview, unknown][] = [
    ["url", raw.url],
    ["title", raw.title],
    ["description", raw.description],
    ["imageUrl", firstPresent(raw, "image_url", "imageUrl")],
    ["siteName", firstPresent(raw, "site_name", "siteName")],
  ];
  for (const [key, value] of fields) {
    const text = readOptionalText(value);
    if (text !== undefined) preview[key] = text;
  }
  return Object.keys(preview).length === 0 ? null : preview;
}

/** A call's length as the call log shows it: "59s", "2m", "2m 5s". */
export function formatCallLogDuration(seconds: number): string {
  const whole = Math.max(0, Math.floor(seconds));
  if (whole < 60) return i18n.t("chatArea.durationSeconds", { count: whole });
  const min = Math.floor(whole / 60);
  const sec = whole % 60;
  if (sec === 0) return i18n.t("chatArea.durationMinutes", { count: min });
  return i18n.t("chatArea.durationMinutesSeconds", { min, sec });
}
