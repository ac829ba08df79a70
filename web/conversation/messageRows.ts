// What each row of the message list shows, worked out from the display list
// alone: day separators, sender runs, the time column, reply quotes and the
// state of a pending file card. The components only draw these answers.
import { isCallOrMeetingMessage } from "../content";
import type { Message, User } from "../server/records";
import { lineText } from "../widgets/textCut";

export type PendingStatus = "uploading" | "sending" | "failed";

/** The `pending` part of an item being sent (an optimistic text or a file send's row). */
export interface PendingInfo {
  clientMsgId: string;
  status: PendingStatus;
  /** 0..1 */
  uploadProgress: number;
  localBlobUrl?: string;
  previewThumbUrl?: string;
  previewWidth?: number;
  previewHeight?: number;
  error?: string;
}

/** One element of the display list: a stored message, or an item being sent. */
export interface RowItem extends Message {
  pending?: PendingInfo;
  localBlobUrl?: string;
}

export interface RowContext {
  userId: string;
  /** Members of the channel other than the user. */
  otherMemberCount: number;
  /** User id -> the time up to which that member has read. */
  readMarks: ReadonlyMap<string, string>;
  pinnedIds: ReadonlySet<string>;
  starredIds: ReadonlySet<string>;
}

export type TimeColumn =
  | { kind: "empty" }
  | { kind: "sending" }
  | { kind: "failed" }
  | {
      kind: "stored";
      /** Shown only when above 0. */
      unreadCount: number;
      edited: boolean;
      /** Null when the row has no time line. */
      timeLine: { pinned: boolean; starred: boolean; showTime: boolean } | null;
    };

export interface RowFacts {
  separator: boolean;
  groupStart: boolean;
  groupEnd: boolean;
  mine: boolean;
  system: boolean;
  time: TimeColumn;
}

const MINUTE_MS = 60_000;

function timeOf(text: string): number {
  return new Date(text).getTime();
}

export function isSameDay(a: string, b: string): boolean {
  const x = new Date(a);
  const y = new Date(b);
  return x.getFullYear() === y.getFullYear() && x.getMonth() === y.getMonth() && x.getDate() === y.getDate();
}

export function isSameMinute(a: string, b: string): boolean {
  // Unreadable times are never "the same minute": such a row keeps its own time.
  return Math.floor(timeOf(a) / MINUTE_MS) === Math.floor(timeOf(b) / MINUTE_MS);
}

export function isSystem(item: Message | undefined): boolean {
  return item?.type === "system";
}

export function isEdited(message: Message): boolean {
  return message.updated_at !== undefined && message.updated_at !== message.created_at;
}

/** Other members who have not read up to this message, never below 0. */
export function unreadCount(message: Message, context: RowContext): number {
  const sent = timeOf(message.created_at);
  let read = 0;
  for (const at of context.readMarks.values()) if (timeOf(at) >= sent) read += 1;
  return Math.max(0, context.otherMemberCount - read);
}

function timeColumn(item: RowItem, mine: boolean, groupEnd: boolean, context: RowContext): TimeColumn {
  if (item.pending !== undefined) {
    if (item.type !== "text") return { kind: "empty" };
    return item.pending.status === "failed" ? { kind: "failed" } : { kind: "sending" };
  }
  const pinned = context.pinnedIds.has(item.id);
  const starred = context.starredIds.has(item.id);
  return {
    kind: "stored",
    unreadCount: mine ? unreadCount(item, context) : 0,
    edited: isEdited(item),
    timeLine: groupEnd || pinned || starred ? { pinned, starred, showTime: groupEnd } : null,
  };
}

/** The facts of the row at `index` of the display list. */
export function rowFacts(items: readonly RowItem[], index: number, context: RowContext): RowFacts {
  const item = items[index];
  const previous = items[index - 1] as RowItem | undefined;
  const next = items[index + 1] as RowItem | undefined;
  const groupStart = previous === undefined || isSystem(previous) || previous.sender_id !== item.sender_id;
  const groupEnd =
    next === undefined ||
    isSystem(next) ||
    next.sender_id !== item.sender_id ||
    !isSameMinute(item.created_at, next.created_at);
  const mine = item.sender_id === context.userId;
  return {
    separator: previous === undefined || !isSameDay(previous.created_at, item.created_at),
    groupStart,
    groupEnd,
    mine,
    // Call and meeting records are rows with a bubble; other system messages a centred line.
    system: isSystem(item) && !isCallOrMeetingMessage(item),
    time: timeColumn(item, mine, groupEnd, context),
  };
}

export function rowsFacts(items: readonly RowItem[], context: RowContext): RowFacts[] {
  return items.map((_, index) => rowFacts(items, index, context));
}

/** The bubble's type class; media and files draw their own frame. */
export function bubbleTypeClass(item: Pick<Message, "type" | "metadata">): string | null {
  switch (item.type) {
    case "system":
      return isCallOrMeetingMessage(item) ? "call-msg" : null;
    case "sticker":
      return "sticker-msg";
    case "image":
    case "video":
    case "album":
      return "media-msg";
    case "file":
      return "file-msg";
    default:
      return null;
  }
}

/** The sender line shows only on other people's messages in group and team chats. */
export function showsSenderLine(mine: boolean, channelType: string): boolean {
  return !mine && (channelType === "group" || channelType === "public");
}

/** The sender's name, or null for a sender whose account is gone (shown as "Deleted user"). */
export function senderName(sender: User | null): string | null {
  const name = sender?.nickname ?? "";
  return name === "" ? null : name;
}

export interface ReplyQuote {
  targetId: string;
  senderName: string | null;
  /** The quoted text, or which stand-in label to show for a quote without text. */
  text: { kind: "content"; content: string } | { kind: "photo" } | { kind: "message" };
}

export function replyQuote(message: Message): ReplyQuote | null {
  const quoted = message.reply_to;
  if (quoted === null) return null;
  let text: ReplyQuote["text"];
  if (quoted.content !== "") text = { kind: "content", content: lineText(quoted.content) };
  else if (quoted.attachments.length > 0) text = { kind: "photo" };
  else text = { kind: "message" };
  return { targetId: quoted.id, senderName: senderName(quoted.sender), text };
}

export type PendingLead = "ring" | "retry" | "spinner";

export interface PendingCard {
  lead: PendingLead;
  /** Rounded percentage while uploading. */
  percent: number;
  status: "percent" | "preparing" | "failed";
  discardable: boolean;
}

export function pendingCard(pending: PendingInfo): PendingCard {
  const percent = Math.round(Math.min(1, Math.max(0, pending.uploadProgress)) * 100);
  switch (pending.status) {
    case "uploading":
      return { lead: "ring", percent, status: "percent", discardable: false };
    case "sending":
      return { lead: "spinner", percent, status: "preparing", discardable: false };
    case "failed":
      return { lead: "retry", percent, status: "failed", discardable: true };
  }
}

/** SVG stroke dashes of a progress ring drawn from the top; never less than 3 % so it reads as started. */
export function ringDash(progress: number, radius: number): { length: number; offset: number } {
  const length = 2 * Math.PI * radius;
  const filled = Math.min(1, Math.max(0.03, progress));
  return { length, offset: length * (1 - filled) };
}

/** A pending file row that has a preview to show instead of its card. */
export function hasLocalPreview(item: RowItem): boolean {
  const pending = item.pending;
  return (
    (item.localBlobUrl ?? "") !== "" || (pending?.localBlobUrl ?? "") !== "" || (pending?.previewThumbUrl ?? "") !== ""
  );
}
