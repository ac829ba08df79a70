// Pure rules of the loaded message list: order, the merges of cache, server
// and pushed messages with the optimistic items, and the paging cursors. The
// store applies them through update functions that read the current list, so
// nothing that arrived meanwhile is lost.
import type { Message } from "../server/records";

/** Every `getMessages` page and the cache read ask for this many. */
export const MESSAGE_PAGE_SIZE = 50;

/** The mark of an item that is being sent and is not stored yet. */
export interface PendingMark {
  clientMsgId: string;
  status: "uploading" | "sending" | "failed";
  uploadProgress: number;
  error?: string;
  localBlobUrl?: string;
  previewThumbUrl?: string;
  previewWidth?: number;
  previewHeight?: number;
}

/** A listed message: a stored one, or an optimistic item carrying `pending`. */
export type ListMessage = Message & { pending?: PendingMark; localBlobUrl?: string };

export const PENDING_ID_PREFIX = "pending_";

// Made on first use: two messages rarely share a time, and building a
// collator loads the locale's collation data into the page.
let idCollator: Intl.Collator | undefined;

function timeOf(message: Pick<Message, "created_at">): number {
  const time = Date.parse(message.created_at);
  return Number.isNaN(time) ? 0 : time;
}

/** By time, then by id as text. */
export function compareMessages(a: Pick<Message, "id" | "created_at">, b: Pick<Message, "id" | "created_at">): number {
  return timeOf(a) - timeOf(b) || (idCollator ??= new Intl.Collator()).compare(a.id, b.id);
}

/** A stored message: paging cursors are only ever these. */
export function isRealMessage(message: ListMessage): boolean {
  return message.pending === undefined && !message.id.startsWith(PENDING_ID_PREFIX);
}

export function sortMessages<T extends ListMessage>(messages: readonly T[]): T[] {
  return [...messages].sort(compareMessages);
}

export function oldestReal(messages: readonly ListMessage[]): ListMessage | undefined {
  let oldest: ListMessage | undefined;
  for (const message of messages)
    if (isRealMessage(message) && (oldest === undefined || compareMessages(message, oldest) < 0)) oldest = message;
  return oldest;
}

export function newestReal(messages: readonly ListMessage[]): ListMessage | undefined {
  let newest: ListMessage | undefined;
  for (const message of messages)
    if (isRealMessage(message) && (newest === undefined || compareMessages(message, newest) > 0)) newest = message;
  return newest;
}

function idsOf(messages: readonly ListMessage[]): Set<string> {
  return new Set(messages.map((message) => message.id));
}

function optimisticOf(messages: readonly ListMessage[]): ListMessage[] {
  return messages.filter((message) => message.pending !== undefined);
}

/**
 * Every optimistic item whose stored message is listed as well (it came by a
 * page, not by the send's answer or its push) becomes that message in place,
 * keeping its local preview; the stored copy elsewhere goes. The send's late
 * answer or timeout then finds no item and changes nothing.
 */
export function settleEchoes(messages: ListMessage[]): ListMessage[] {
  let stored: Map<string, ListMessage> | undefined;
  for (const message of messages)
    if (message.pending === undefined && message.client_msg_id !== undefined)
      (stored ??= new Map()).set(message.client_msg_id, message);
  if (stored === undefined) return messages;
  const settled = new Map<string, ListMessage>();
  for (const message of messages) {
    const clientMsgId = message.pending?.clientMsgId;
    const echo = clientMsgId === undefined ? undefined : stored.get(clientMsgId);
    if (echo !== undefined && clientMsgId !== undefined && !settled.has(clientMsgId))
      settled.set(
        clientMsgId,
        message.localBlobUrl === undefined ? echo : { ...echo, localBlobUrl: message.localBlobUrl },
      );
  }
  if (settled.size === 0) return messages;
  const out: ListMessage[] = [];
  const placed = new Set<string>();
  for (const message of messages) {
    const clientMsgId = message.pending?.clientMsgId;
    const echo = clientMsgId === undefined ? undefined : settled.get(clientMsgId);
    if (clientMsgId !== undefined && echo !== undefined) {
      // A second optimistic item of the same send goes with the first.
      if (!placed.has(clientMsgId)) out.push(echo);
      placed.add(clientMsgId);
    } else if (
      message.pending !== undefined ||
      message.client_msg_id === undefined ||
      !settled.has(message.client_msg_id)
    )
      out.push(message);
  }
  return out;
}

/** The page followed by the optimistic items of the current list, in their order. */
export function mergeWithPending(current: readonly ListMessage[], page: readonly ListMessage[]): ListMessage[] {
  return settleEchoes([...page, ...optimisticOf(current)]);
}

/**
 * The first load's server page over the current list. Stored messages that
 * arrived (pushed or sent) after the request went out and that the page does
 * not hold stay, in order; the optimistic items follow.
 */
export function mergeFirstPage(
  current: readonly ListMessage[],
  page: readonly ListMessage[],
  listedAtRequest: ReadonlySet<string>,
): ListMessage[] {
  const inPage = idsOf(page);
  const arrived = current.filter(
    (message) => isRealMessage(message) && !listedAtRequest.has(message.id) && !inPage.has(message.id),
  );
  return settleEchoes([...sortMessages([...page, ...arrived]), ...optimisticOf(current)]);
}

export type OlderPageOutcome =
  /** The server ignored `before`: the history ends here, the list is unchanged. */
  | { kind: "ignored" }
  /** Nothing new in the page. */
  | { kind: "known" }
  | { kind: "prepended"; messages: ListMessage[] };

/** An older page (oldest first) against the list and its cursor. */
export function applyOlderPage(
  current: readonly ListMessage[],
  page: readonly ListMessage[],
  cursor: ListMessage,
): OlderPageOutcome {
  if (page.some((message) => compareMessages(message, cursor) >= 0)) return { kind: "ignored" };
  const fresh = unlistedOf(current, page);
  if (fresh.length === 0) return { kind: "known" };
  return { kind: "prepended", messages: mergeSorted(sortMessages(fresh), current) };
}

/**
 * The page messages whose ids the list does not hold, once each. One pass
 * over the list against the page's ids: with ten thousand messages listed,
 * a set of them all for every page of fifty would be most of the garbage.
 */
function unlistedOf(current: readonly ListMessage[], page: readonly ListMessage[]): ListMessage[] {
  const wanted = new Map<string, ListMessage>();
  for (const message of page) if (!wanted.has(message.id)) wanted.set(message.id, message);
  for (const message of current) if (wanted.delete(message.id) && wanted.size === 0) break;
  return [...wanted.values()];
}

/**
 * Two lists in `compareMessages` order as one, in one pass; on a tie the
 * page's message goes first, as a stable sort of both would put it. An
 * older page lands in front of the list without sorting the list again.
 */
function mergeSorted(older: readonly ListMessage[], listed: readonly ListMessage[]): ListMessage[] {
  const merged: ListMessage[] = [];
  let i = 0;
  let j = 0;
  while (i < older.length && j < listed.length) {
    if (compareMessages(older[i], listed[j]) <= 0) merged.push(older[i++]);
    else merged.push(listed[j++]);
  }
  while (i < older.length) merged.push(older[i++]);
  while (j < listed.length) merged.push(listed[j++]);
  return merged;
}

/** Whether an older page brought a message not listed yet (an empty page counts: it ends the history). */
export function pageAdvances(current: readonly ListMessage[], page: readonly ListMessage[]): boolean {
  return page.length === 0 || unlistedOf(current, page).length > 0;
}

/** The list with the page messages it does not hold yet, sorted. */
export function addUnlisted(current: readonly ListMessage[], page: readonly ListMessage[]): ListMessage[] {
  const listed = idsOf(current);
  return sortMessages([...current, ...page.filter((message) => !listed.has(message.id))]);
}

export function everyListed(current: readonly ListMessage[], page: readonly ListMessage[]): boolean {
  const listed = idsOf(current);
  return page.every((message) => listed.has(message.id));
}

/**
 * Whether the newest page (oldest first) may leave messages out between the
 * list and itself: it is full and begins after the newest listed message.
 */
export function leavesGap(current: readonly ListMessage[], newestPage: readonly ListMessage[]): boolean {
  const newest = newestReal(current);
  const first = newestPage[0];
  if (newest === undefined || first === undefined || newestPage.length < MESSAGE_PAGE_SIZE) return false;
  return compareMessages(first, newest) > 0;
}

/** Whether a gap-filling `after` page reached the newest page (or the end). */
export function closesGap(afterPage: readonly ListMessage[], newestPage: readonly ListMessage[]): boolean {
  if (afterPage.length < MESSAGE_PAGE_SIZE) return true;
  const first = newestPage[0];
  const last = newestReal(afterPage);
  return first === undefined || last === undefined || compareMessages(last, first) >= 0;
}

/**
 * Server messages fetched after a reconnect over the current list: listed
 * stored messages take the server's version, new ones are added, and listed
 * stored messages inside the fetched time span that the server no longer
 * has are dropped. Stored messages come in order, optimistic items last.
 */
export function mergeResync(current: readonly ListMessage[], fetched: readonly ListMessage[]): ListMessage[] {
  const byId = new Map(fetched.map((message) => [message.id, message]));
  const first = oldestReal(fetched);
  const last = newestReal(fetched);
  const insideSpan = (message: ListMessage) =>
    first !== undefined &&
    last !== undefined &&
    compareMessages(message, first) >= 0 &&
    compareMessages(message, last) <= 0;
  const kept = current
    .filter(isRealMessage)
    .filter((message) => byId.has(message.id) || !insideSpan(message))
    .map((message) => byId.get(message.id) ?? message);
  return settleEchoes([...addUnlisted(kept, fetched), ...optimisticOf(current)]);
}

/**
 * The stored messages a merge of `fetched` took out of the list because the
 * server no longer has them: those of `before` missing from `after` that
 * sort inside the fetched span. Older ones left the list only because the
 * window moved; they are still stored.
 */
export function droppedAsDeleted(
  before: readonly ListMessage[],
  after: readonly ListMessage[],
  fetched: readonly ListMessage[],
): string[] {
  const first = oldestReal(fetched);
  const last = newestReal(fetched);
  if (first === undefined || last === undefined) return [];
  const kept = idsOf(after);
  return before
    .filter(
      (message) =>
        isRealMessage(message) &&
        !kept.has(message.id) &&
        compareMessages(message, first) >= 0 &&
        compareMessages(message, last) <= 0,
    )
    .map((message) => message.id);
}

/**
 * A stored message that arrived by push or own send. It replaces the
 * optimistic item of the same client id in place (keeping its local preview);
 * otherwise it is appended unless listed, or unless the list is a window
 * away from the newest messages (it would become the newer cursor and hide
 * everything between).
 */
export function addArrived(current: readonly ListMessage[], message: Message, hasNewer: boolean): ListMessage[] {
  const clientMsgId = message.client_msg_id;
  if (clientMsgId !== undefined) {
    const index = current.findIndex((item) => item.pending?.clientMsgId === clientMsgId);
    const item = current[index];
    if (item !== undefined) {
      if (current.some((listed) => listed.id === message.id)) return current.filter((_, at) => at !== index);
      const replaced: ListMessage =
        item.localBlobUrl === undefined ? message : { ...message, localBlobUrl: item.localBlobUrl };
      return current.map((listed, at) => (at === index ? replaced : listed));
    }
  }
  if (hasNewer || current.some((listed) => listed.id === message.id)) return current as ListMessage[];
  return [...current, message];
}

/**
 * The cached messages the server no longer has: those at or after the
 * server page's oldest time that the page lacks.
 */
export function cachedIdsToPrune(cachePage: readonly Message[], serverPage: readonly Message[]): string[] {
  if (cachePage.length === 0 || serverPage.length === 0) return [];
  let oldest: string | undefined;
  for (const message of serverPage)
    if (message.created_at !== "" && (oldest === undefined || message.created_at < oldest)) oldest = message.created_at;
  if (oldest === undefined) return [];
  const inPage = new Set(serverPage.map((message) => message.id));
  const from = oldest;
  return cachePage
    .filter((message) => message.created_at >= from && !inPage.has(message.id))
    .map((message) => message.id);
}
