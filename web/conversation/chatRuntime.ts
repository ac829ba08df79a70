// What the mounted conversation view stands on: one conversation record per
// signed-in page (it outlives channel switches and remounts of the view),
// the open list as the send paths edit it, and the display list that the
// rows are drawn from.
import type { Message, User } from "../server/records";
import { createConversation, type Conversation } from "./conversationStore";
import type { ListCache, ListRpc } from "./listServer";
import type { ListMessage } from "./messageList";
import type { RowItem } from "./messageRows";
import { pendingToRow, type PendingSend } from "./pendingSends";
import type { ListedMessage, OpenMessageList } from "./textSend";

interface PageConversation {
  userId: string;
  conversation: Conversation;
}

/** The services a conversation uses, of the page's app. */
export interface ConversationApp {
  services: { realtime: { rpc: ListRpc }; cache: ListCache };
}

const conversations = new WeakMap<ConversationApp, PageConversation>();

/** The page's conversation record for the signed-in user; a new user gets a new one. */
export function conversationFor(app: ConversationApp, userId: string, storage: Storage = localStorage): Conversation {
  const held = conversations.get(app);
  if (held !== undefined && held.userId === userId) return held.conversation;
  const realtime = app.services.realtime;
  const rpc: ListRpc = (method, params) => realtime.rpc(method, params);
  const conversation = createConversation({ rpc, cache: app.services.cache, storage, userId });
  conversations.set(app, { userId, conversation });
  return conversation;
}

/**
 * The open channel's messages as the send paths see them. `openChannelId`
 * is read at each edit, so a send that outlives its channel edits nothing.
 */
export function openMessageList(conversation: Conversation, openChannelId: () => string | null): OpenMessageList {
  return {
    openChannelId,
    editMessages(edit) {
      const channelId = openChannelId();
      if (channelId === null) return;
      conversation.store.set((current) => {
        const state = current.channels[channelId];
        if (state === undefined) return current;
        // The send paths' items are list messages: their pending mark is a narrower one.
        const messages = edit(state.messages as readonly ListedMessage[]) as ListMessage[];
        if (messages === state.messages) return current;
        return { channels: { ...current.channels, [channelId]: { ...state, messages } } };
      });
    },
  };
}

/** A file send's card, or a text brought back by a restart, as a list row. */
export function pendingRowItem(item: PendingSend, user: User | null): RowItem {
  const row = pendingToRow(item, user);
  const replyTo = item.text?.replyTo ?? null;
  return {
    ...row,
    attachments: [],
    metadata: null,
    reply_to_id: replyTo?.id ?? null,
    reply_to: replyTo,
    reactions: [],
    is_starred: false,
  };
}

/** What the rows draw: the loaded messages, then the cards of the channel's file sends. */
export function displayList(
  messages: readonly ListMessage[],
  pending: readonly PendingSend[],
  user: User | null,
): readonly RowItem[] {
  if (pending.length === 0) return messages;
  return [...messages, ...pending.map((item) => pendingRowItem(item, user))];
}

/** The item of a row retried or cancelled: a file send's card, or an optimistic text. */
export function isFileCard(item: RowItem, pending: readonly PendingSend[]): PendingSend | null {
  const clientMsgId = item.pending?.clientMsgId;
  if (clientMsgId === undefined) return null;
  return pending.find((send) => send.clientMsgId === clientMsgId) ?? null;
}

/** A message sent from elsewhere (the sent bus) for the open channel. */
export function addSentToOpen(
  conversation: Conversation,
  openChannelId: string | null,
  channelId: string,
  message: Message,
): void {
  if (openChannelId === channelId) conversation.addSentMessage(channelId, message);
}

/**
 * What the view's long-lived callbacks (the scroller's, the send paths',
 * the rows') read at call time: the open channel and the latest display
 * list. The view brings it up to date after each commit.
 */
export class ViewLink {
  channelId: string | null = null;
  conversation: Conversation | null = null;
  indexOf: (messageId: string) => number = () => -1;
  pending: readonly PendingSend[] = [];
  onJumpConsumed: () => void = () => {};

  update(
    fields: Partial<Pick<ViewLink, "channelId" | "conversation" | "indexOf" | "pending" | "onJumpConsumed">>,
  ): void {
    Object.assign(this, fields);
  }
}
