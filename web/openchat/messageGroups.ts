// How the room list lays messages out: who sent a run of messages in the
// same minute, where a new calendar day starts, and the one-line summary a
// quote, the pinned bar or the reply bar shows for a message.
import { i18n } from "../appearance/i18n";
import { dateLocale } from "../appearance/language";
import type { OpenChatMessage } from "../server/featureRecords";
import { lineText } from "../widgets/textCut";

/** Hidden by a moderator or the owner, or from someone the user blocked: shown as a notice. */
export function isNoticeMessage(message: OpenChatMessage): boolean {
  return Boolean(message.moderated_by) || message.blocked_sender === true;
}

/** Whether `b` continues the run of `a`: same sender, same minute, and neither a notice nor a system line. */
export function sameMessageGroup(a: OpenChatMessage, b: OpenChatMessage): boolean {
  if (isNoticeMessage(a) || isNoticeMessage(b)) return false;
  if (a.sender_id !== b.sender_id) return false;
  if (a.type === "system" || b.type === "system") return false;
  return a.created_at.slice(0, 16) === b.created_at.slice(0, 16);
}

function localDayKey(time: string): string {
  const date = new Date(time);
  if (Number.isNaN(date.getTime())) return "";
  return `${date.getFullYear()}-${date.getMonth()}-${date.getDate()}`;
}

export interface MessageLine {
  message: OpenChatMessage;
  /** A day header goes above it. */
  startsDay: boolean;
  first: boolean;
  last: boolean;
  mine: boolean;
}

/** Each message with its place in its group and whether a day header precedes it. */
export function layoutMessages(items: readonly OpenChatMessage[], myMemberId: string | null): MessageLine[] {
  return items.map((message, index) => {
    const previous = items[index - 1];
    const next = items[index + 1];
    const startsDay = previous === undefined || localDayKey(previous.created_at) !== localDayKey(message.created_at);
    const endsDay = next === undefined || localDayKey(next.created_at) !== localDayKey(message.created_at);
    return {
      message,
      startsDay,
      first: startsDay || !sameMessageGroup(previous, message),
      last: endsDay || next === undefined || !sameMessageGroup(message, next),
      mine: myMemberId !== null && message.sender_id === myMemberId,
    };
  });
}

function pollQuestion(message: OpenChatMessage): string {
  const question = message.metadata?.question;
  return typeof question === "string" ? question : "";
}

export function messageSummary(message: OpenChatMessage): string {
  if (message.moderated_by) {
    return i18n.t(message.moderated_by === "admin" ? "openChat.hiddenByAdmin" : "openChat.hiddenByOwner");
  }
  switch (message.type) {
    case "image":
    case "album":
      return i18n.t("openChat.photo");
    case "sticker":
      return i18n.t("openChat.sticker");
    case "poll":
      return pollQuestion(message) || i18n.t("openChat.poll");
    default:
      return lineText(message.content);
  }
}

/** The photos of a message, as the sender stored them (not yet checked where they point). */
export function photoUrls(message: OpenChatMessage): string[] {
  return message.attachments.map((attachment) => attachment.original_url).filter((url) => url !== "");
}

/** An edit counts when it came more than a second after the message: the server stamps both on creation. */
export function wasEdited(message: OpenChatMessage): boolean {
  if (message.type !== "text" || message.updated_at === undefined) return false;
  return Date.parse(message.updated_at) - Date.parse(message.created_at) > 1000;
}

const formatters = new Map<string, Intl.DateTimeFormat>();

// Every row asks on each render; building a formatter is slow.
function formatter(key: string, options: Intl.DateTimeFormatOptions): Intl.DateTimeFormat {
  const locale = dateLocale();
  const cacheKey = `${key} ${locale}`;
  let found = formatters.get(cacheKey);
  if (found === undefined) {
    found = new Intl.DateTimeFormat(locale, options);
    formatters.set(cacheKey, found);
  }
  return found;
}

function format(key: string, options: Intl.DateTimeFormatOptions, time: string): string {
  const date = new Date(time);
  return Number.isNaN(date.getTime()) ? "" : formatter(key, options).format(date);
}

export function formatMessageTime(time: string): string {
  return format("time", { hour: "numeric", minute: "2-digit" }, time);
}

export function formatDayHeader(time: string): string {
  return format("day", { year: "numeric", month: "long", day: "numeric", weekday: "short" }, time);
}
