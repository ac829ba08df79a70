// The loaded messages of one open room: merging by id, the pages from the
// server and the resync on focus. The list is oldest first, and the local
// placeholders of photo sends always stay at its end, after every stored
// message, until their send ends.
import { normalizeOpenChatMessage, type OpenChatMessage } from "../server/featureRecords";
import { isObject, readIdList, readList } from "../server/jsonRead";

export const OPEN_CHAT_PAGE_SIZE = 50;

/** One answer of `openChatMessages`, turned oldest first. */
export interface OpenChatMessagePage {
  messages: OpenChatMessage[];
  blockedIds: string[];
  reachedStart: boolean;
}

/** The list with what a change did to it. */
export interface MessageListChange {
  items: OpenChatMessage[];
  reachedStart: boolean;
}

export function isPlaceholder(message: OpenChatMessage): boolean {
  return message.pending !== undefined;
}

function split(items: readonly OpenChatMessage[]): { stored: OpenChatMessage[]; placeholders: OpenChatMessage[] } {
  const stored: OpenChatMessage[] = [];
  const placeholders: OpenChatMessage[] = [];
  for (const item of items) (isPlaceholder(item) ? placeholders : stored).push(item);
  return { stored, placeholders };
}

export function storedCount(items: readonly OpenChatMessage[]): number {
  return items.reduce((count, item) => (isPlaceholder(item) ? count : count + 1), 0);
}

/** The id `before` takes for the next older page; null when nothing stored is loaded. */
export function oldestStoredId(items: readonly OpenChatMessage[]): string | null {
  return items.find((item) => !isPlaceholder(item))?.id ?? null;
}

/** The server sends newest first; the senders the user blocked come marked. */
export function readMessagePage(raw: unknown): OpenChatMessagePage {
  const source = isObject(raw) ? raw : {};
  const blockedIds = readIdList(source.blocked_member_ids);
  const blocked = new Set(blockedIds);
  const messages = readList(source.messages, normalizeOpenChatMessage)
    .reverse()
    .map((message) => markIfBlocked(message, blocked));
  return { messages, blockedIds, reachedStart: source.reached_start === true };
}

/**
 * The message replaces its loaded copy, or goes after the last stored
 * message. `added` tells a new item from a replaced one, so a push and the
 * send's answer for the same message make one item and one signal.
 */
export function mergeMessage(
  items: readonly OpenChatMessage[],
  message: OpenChatMessage,
): { items: OpenChatMessage[]; added: boolean } {
  const index = items.findIndex((item) => item.id === message.id);
  if (index >= 0) return { items: items.map((item, at) => (at === index ? message : item)), added: false };
  const { stored, placeholders } = split(items);
  return { items: [...stored, message, ...placeholders], added: true };
}

export function removeMessage(items: readonly OpenChatMessage[], id: string): OpenChatMessage[] {
  return items.filter((item) => item.id !== id);
}

/** The list with one message changed; the same list when it is not loaded. */
export function updateMessage(
  items: OpenChatMessage[],
  id: string,
  change: (message: OpenChatMessage) => OpenChatMessage,
): OpenChatMessage[] {
  if (!items.some((item) => item.id === id)) return items;
  return items.map((item) => (item.id === id ? change(item) : item));
}

/** A message from a blocked member shows as a notice. */
export function markIfBlocked(message: OpenChatMessage, blocked: ReadonlySet<string>): OpenChatMessage {
  return blocked.has(message.sender_id) ? { ...message, blocked_sender: true } : message;
}

export function markSenderBlocked(items: readonly OpenChatMessage[], memberId: string): OpenChatMessage[] {
  return items.map((item) => (item.sender_id === memberId ? { ...item, blocked_sender: true } : item));
}

/** The newest page replaces every stored message; the placeholders stay at the end. */
export function applyNewestPage(items: readonly OpenChatMessage[], page: OpenChatMessagePage): MessageListChange {
  return { items: [...page.messages, ...split(items).placeholders], reachedStart: page.reachedStart };
}

/** An older page goes in front, without the messages already loaded. */
export function applyOlderPage(
  items: readonly OpenChatMessage[],
  page: OpenChatMessagePage,
  reachedStart: boolean,
): MessageListChange {
  const loaded = new Set(items.map((item) => item.id));
  const older = page.messages.filter((message) => !loaded.has(message.id));
  return {
    items: [...older, ...items],
    reachedStart: reachedStart || page.reachedStart || page.messages.length === 0,
  };
}

/**
 * The newest page fetched again after the window was away. Sharing no id
 * with the loaded messages, it replaces them (whatever lay between is
 * reached by paging back, so the start flag is the page's own); otherwise it
 * refreshes the loaded copies and adds what is new. An empty page changes
 * nothing: null.
 */
export function resyncWithNewest(
  items: readonly OpenChatMessage[],
  page: OpenChatMessagePage,
  reachedStart: boolean,
): (MessageListChange & { replaced: boolean }) | null {
  if (page.messages.length === 0) return null;
  const { stored, placeholders } = split(items);
  const fetched = new Map(page.messages.map((message) => [message.id, message]));
  const overlaps = stored.some((message) => fetched.has(message.id));
  if (!overlaps) return { ...applyNewestPage(items, page), replaced: true };
  const loaded = new Set(stored.map((message) => message.id));
  const refreshed = stored.map((message) => fetched.get(message.id) ?? message);
  const added = page.messages.filter((message) => !loaded.has(message.id));
  return { items: [...refreshed, ...added, ...placeholders], reachedStart, replaced: false };
}

/**
 * A photo send's answer: the placeholder goes, and the stored message takes
 * the place of the copy its push may have brought already.
 */
export function settlePhotoSend(
  items: readonly OpenChatMessage[],
  placeholderId: string,
  message: OpenChatMessage,
): OpenChatMessage[] {
  return mergeMessage(removeMessage(items, placeholderId), message).items;
}
