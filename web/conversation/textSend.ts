// The local echo of texts: a sent text shows in the list at once as an
// optimistic item and is replaced by the stored message when the server
// answers, or marked failed for a retry under the same client message id
// (the server keeps one message per id, so a retry never stores it twice).
// Until the server has answered, the text is also kept in the local cache,
// so that a program killed meanwhile offers it again after the restart.
import type { RealtimeClient } from "../server/realtimeClient";
import { normalizeMessage, type Message, type User } from "../server/records";
import { createStore, type Store } from "../widgets/createStore";
import { PENDING_ID_PREFIX } from "./messageList";
import type { PendingSendStore } from "./pendingSends";

/** The send state of an optimistic text. */
export interface TextPendingMark {
  clientMsgId: string;
  status: "sending" | "failed";
  uploadProgress: 0;
  error?: string;
}

/** An element of the open channel's messages: a stored message or an optimistic text. */
export type ListedMessage = Message & { pending?: TextPendingMark };

export function optimisticId(clientMsgId: string): string {
  return PENDING_ID_PREFIX + clientMsgId;
}

export function optimisticText(
  user: User,
  channelId: string,
  content: string,
  replyTo: Message | null,
  clientMsgId: string,
  createdAt: string,
): ListedMessage {
  return {
    id: optimisticId(clientMsgId),
    channel_id: channelId,
    sender_id: user.id,
    sender: user,
    type: "text",
    content,
    attachments: [],
    metadata: null,
    reply_to_id: replyTo?.id ?? null,
    reply_to: replyTo,
    reactions: [],
    is_starred: false,
    created_at: createdAt,
    pending: { clientMsgId, status: "sending", uploadProgress: 0 },
  };
}

// ---------------------------------------------------------------------------
// Reconciliation (pure)

/**
 * The list after the server stored the send `clientMsgId` as `stored`: the
 * optimistic item becomes the message in place, or goes when the message is
 * listed already (its push came first); without the item the message is
 * appended unless listed.
 */
export function reconcileStored(
  messages: readonly ListedMessage[],
  clientMsgId: string,
  stored: Message,
): readonly ListedMessage[] {
  const at = messages.findIndex((m) => m.id === optimisticId(clientMsgId));
  const listed = messages.some((m) => m.id === stored.id);
  if (at < 0) return listed ? messages : [...messages, stored];
  if (listed) return messages.filter((_m, i) => i !== at);
  return messages.map((m, i) => (i === at ? stored : m));
}

/**
 * The list after a pushed message: one carrying the client id of a listed
 * optimistic item completes that item; any other leaves the list as it is
 * (the list's own push rules take it).
 */
export function reconcileEcho(messages: readonly ListedMessage[], pushed: Message): readonly ListedMessage[] {
  if (pushed.client_msg_id === undefined) return messages;
  const at = messages.findIndex((m) => m.id === optimisticId(pushed.client_msg_id ?? ""));
  if (at < 0 || messages[at]?.channel_id !== pushed.channel_id) return messages;
  return reconcileStored(messages, pushed.client_msg_id, pushed);
}

export function markTextFailed(
  messages: readonly ListedMessage[],
  clientMsgId: string,
  error: string,
): readonly ListedMessage[] {
  const id = optimisticId(clientMsgId);
  if (!messages.some((m) => m.id === id)) return messages;
  return messages.map((m) =>
    m.id === id ? { ...m, pending: { clientMsgId, status: "failed", uploadProgress: 0, error } } : m,
  );
}

export function removeOptimistic(messages: readonly ListedMessage[], clientMsgId: string): readonly ListedMessage[] {
  const id = optimisticId(clientMsgId);
  return messages.some((m) => m.id === id) ? messages.filter((m) => m.id !== id) : messages;
}

// ---------------------------------------------------------------------------
// Sending

/**
 * The messages on screen. A send may outlive the channel it was made in, so
 * every edit names its channel and lands only while that channel is open.
 */
export interface OpenMessageList {
  openChannelId(): string | null;
  editMessages(edit: (messages: readonly ListedMessage[]) => readonly ListedMessage[]): void;
}

/** Applies `edit` to the list when `channelId` is the open channel; answers whether it did. */
export function editChannelMessages(
  list: OpenMessageList,
  channelId: string,
  edit: (messages: readonly ListedMessage[]) => readonly ListedMessage[],
): boolean {
  if (list.openChannelId() !== channelId) return false;
  list.editMessages(edit);
  return true;
}

export interface TextSendContext {
  realtime: Pick<RealtimeClient, "rpc">;
  user: User;
  list: OpenMessageList;
  /** Keeps the text in the cache until the server has stored it. */
  pending: Pick<PendingSendStore, "holdText" | "failText" | "releaseText">;
  saveMessage(message: Message): Promise<void>;
  emitMessageSent(channelId: string, message: Message): void;
  playSentSound(): void;
  /** Brings the list's end into view (smoothly, on the next frame). */
  scrollToEnd(): void;
  now?: () => string;
}

export interface TextSend {
  channelId: string;
  text: string;
  replyTo: Message | null;
  clientMsgId: string;
}

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** Shows the text at once, sends it, and settles the optimistic item by the answer. */
export async function sendTextMessage(ctx: TextSendContext, send: TextSend): Promise<void> {
  const { channelId, text, replyTo, clientMsgId } = send;
  const createdAt = (ctx.now ?? (() => new Date().toISOString()))();
  const item = optimisticText(ctx.user, channelId, text, replyTo, clientMsgId, createdAt);
  editChannelMessages(ctx.list, channelId, (messages) => [...messages, item]);
  ctx.pending.holdText({
    clientMsgId,
    channelId,
    senderId: ctx.user.id,
    type: "text",
    status: "sending",
    uploadProgress: 0,
    sources: [],
    text: { content: text, replyTo },
    createdAt,
    canRetry: true,
  });
  ctx.playSentSound();
  ctx.scrollToEnd();
  let stored: Message | null;
  try {
    const answer = await ctx.realtime.rpc("sendMessage", {
      channel_id: channelId,
      type: "text",
      content: text,
      client_msg_id: clientMsgId,
      ...(replyTo === null ? {} : { reply_to_id: replyTo.id }),
    });
    stored = normalizeMessage(answer);
    // Without a stored message the send cannot be shown as done; the
    // failed item offers the retry, which the server answers idempotently.
    if (stored === null || stored.id === "") throw new Error("the server's answer carries no message");
  } catch (error) {
    console.error("[Send] text send failed", clientMsgId, error);
    editChannelMessages(ctx.list, channelId, (messages) => markTextFailed(messages, clientMsgId, errorText(error)));
    ctx.pending.failText(clientMsgId, errorText(error));
    return;
  }
  const message = stored;
  ctx.pending.releaseText(clientMsgId);
  editChannelMessages(ctx.list, channelId, (messages) => reconcileStored(messages, clientMsgId, message));
  ctx.saveMessage(message).catch((error: unknown) => {
    console.error("[Send] failed to cache a sent message", message.id, error);
  });
  ctx.emitMessageSent(channelId, message);
}

/** Sends a failed text again under its own client message id, as a new item at the list's end. */
export function retryTextMessage(ctx: TextSendContext, failed: ListedMessage): Promise<void> {
  const clientMsgId = failed.pending?.clientMsgId;
  if (clientMsgId === undefined) return Promise.resolve();
  editChannelMessages(ctx.list, failed.channel_id, (messages) => removeOptimistic(messages, clientMsgId));
  return sendTextMessage(ctx, {
    channelId: failed.channel_id,
    text: failed.content,
    replyTo: failed.reply_to,
    clientMsgId,
  });
}

// ---------------------------------------------------------------------------
// The composer's send

/** Set while a send runs; the composer's field and buttons are disabled meanwhile. */
export interface SendBusyState {
  busy: boolean;
}

export function createSendBusyStore(): Store<SendBusyState> {
  return createStore<SendBusyState>({ busy: false });
}

/** The composer as a send uses it. */
export interface ComposerSide {
  text(): string;
  stopTyping(): void;
  /** Empties the field and resets its height. */
  clear(): void;
  /** The reply target, cleared on the way. */
  takeReplyTarget(): Message | null;
  /** Focuses the field on the next frame. */
  focusLater(): void;
}

export async function sendComposerText(
  ctx: TextSendContext,
  channelId: string,
  composer: ComposerSide,
  busy: Store<SendBusyState>,
  newClientMsgId: () => string = () => crypto.randomUUID(),
): Promise<void> {
  const text = composer.text().trim();
  if (text === "") return;
  composer.stopTyping();
  composer.clear();
  busy.set({ busy: true });
  const replyTo = composer.takeReplyTarget();
  try {
    await sendTextMessage(ctx, { channelId, text, replyTo, clientMsgId: newClientMsgId() });
  } finally {
    busy.set({ busy: false });
    composer.focusLater();
  }
}
