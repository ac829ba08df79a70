// The conversation area: what other areas may use.
export { ChatArea } from "./ChatArea";
export type { CallKind, ChatAreaProps } from "./ChatArea";
export { FullTextWindow } from "./FullTextWindow";
export { createConversation, TYPING_EXPIRY_MS } from "./conversationStore";
export type { Conversation, ConversationDeps, ConversationState } from "./conversationStore";
export { compareMessages, isRealMessage, MESSAGE_PAGE_SIZE, mergeWithPending, PENDING_ID_PREFIX } from "./messageList";
export type { ListMessage, PendingMark } from "./messageList";
export type { ListState } from "./messageListState";
export type { ListCache, ListRpc } from "./listServer";
export { onMessageSent, pendingSendStore, pendingSendsSeams, pendingToRow } from "./pendingSends";
export type { MultipartUploadRef, PendingRow, PendingSend, PendingSendSource, PendingSendStore } from "./pendingSends";
export { cancelPendingSend, confirmCancelUpload, readSourceFromPath, retryPendingSend } from "./pendingSendsActions";
export { createSendBusyStore, editChannelMessages, reconcileEcho } from "./textSend";
export { retryTextMessage, sendComposerText, sendTextMessage } from "./textSend";
export type { ListedMessage, OpenMessageList, SendBusyState, TextSendContext } from "./textSend";
