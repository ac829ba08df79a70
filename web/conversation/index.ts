// The conversation area: what other areas may use.
import { lazyScreen } from "../widgets/lazyScreen";
import type { ChatAreaProps } from "./ChatArea";

/** The open conversation's code, loaded with the first conversation opened. */
export function loadChatArea() {
  return import("./ChatArea").then((module) => module.ChatArea);
}
export const ChatArea = lazyScreen<ChatAreaProps>(loadChatArea);
export type { CallKind, CallPeer, ChatAreaProps } from "./ChatArea";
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
export { ClampedMessageText } from "./ClampedMessageText";
export type { ClampedMessageTextProps } from "./ClampedMessageText";
export { MessageRows } from "./MessageRows";
export type { MessageRowsProps } from "./MessageRows";
export type { RowCallbacks } from "./MessageRow";
export { CONTENT_RENDERERS, renderMessageContent } from "./contentDispatch";
export type { ContentContext, ContentRenderer } from "./contentDispatch";
export type { PendingInfo, PendingStatus, RowContext, RowItem } from "./messageRows";
export { formatDateSeparator, formatTimeOfDay } from "./messageRowsTime";
export { UploadGate } from "./uploadGate";
export { uploadDirect, uploadFile, uploadViaPresign } from "./uploadFile";
export type { UploadContext, UploadPreparation } from "./uploadFile";
export {
  itemFromPath,
  itemsFromChooser,
  itemsFromPaths,
  pickPhotoItems,
  PHOTO_PICKER_EXTENSIONS,
  SHELL_FILES,
} from "./uploadIntake";
export { blobToDataUrl, imagePreviewDataUrl, previewBoxSize } from "./uploadPreview";
export { runningUploads, sendAttachments, sendFiles } from "./uploadPipeline";
export type { FileSendDeps, FileSendSink, PendingFileSend, SendCaptionText } from "./uploadPipeline";
export { formatByteSize, groupFilesForSending, MAX_FILE_BYTES, MAX_IMAGE_BYTES, MAX_VIDEO_BYTES } from "./uploadRules";
export type { FileItem, UploadedFile } from "./uploadRules";
export { AttachPreviewDialog } from "./AttachPreviewDialog";
export type { AttachPreviewDialogProps } from "./AttachPreviewDialog";
export { FileDropOverlay } from "./FileDropOverlay";
export { StarredPane } from "./StarredPane";
export type { StarredPaneProps } from "./StarredPane";
export { STARRED_PAGE_SIZE } from "./starredQuery";
export { LargeTextEditor } from "./LargeTextEditor";
export type { LargeTextEditorProps } from "./LargeTextEditor";
export {
  composerFieldSize,
  EXPAND_EDITOR_SHORTCUT,
  growField,
  isExpandEditorShortcut,
  isSendKey,
} from "./composerInput";
export { composerDrafts } from "./composerDrafts";
export { copyTextToClipboard } from "./clipboard";
export { canForward, forwardFiles, forwardParams, storageBase, storagePathFromUrl } from "./forwardFiles";
export { ForwardDialog } from "./ForwardDialog";
export type { ForwardDialogProps } from "./ForwardDialog";
export { FULLTEXT_DATA_KEY, FULLTEXT_FORWARD_EVENT, FULLTEXT_WINDOW_LABEL, openFullTextWindow } from "./fullTextWindow";
export { createChannelGallery, GALLERY_DATA_KEY, galleryItems, isGalleryMedia } from "./channelGallery";
export type { ChannelGallery, GalleryHandOff, GalleryItem, MediaRpc } from "./channelGallery";
export { createChatViewStore, initialChatViewState } from "./chatViewStore";
export type { ChatViewState, ChatViewStore, ContentEditorRequest } from "./chatViewStore";
