// The conversation area: what other areas may use.
export { ChatArea } from "./ChatArea";
export type { CallKind, ChatAreaProps } from "./ChatArea";
export { FullTextWindow } from "./FullTextWindow";
export { ClampedMessageText } from "./ClampedMessageText";
export type { ClampedMessageTextProps } from "./ClampedMessageText";
export { MessageRows } from "./MessageRows";
export type { MessageRowsProps } from "./MessageRows";
export type { RowCallbacks } from "./MessageRow";
export { CONTENT_RENDERERS, renderMessageContent } from "./contentDispatch";
export type { ContentContext, ContentRenderer } from "./contentDispatch";
export type { PendingInfo, PendingStatus, RowContext, RowItem } from "./messageRows";
export { formatDateSeparator, formatTimeOfDay } from "./messageRowsTime";
