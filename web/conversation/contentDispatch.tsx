// What goes inside a bubble, chosen by one table: the first entry whose
// test matches draws the content. Server-written records (calls, meetings),
// stickers, polls, checklists and voice clips have renderers of their own;
// everything else is the common body: attachments, the text (links made
// clickable) and a link preview card. Server text is always rendered as text.
import type { TFunction } from "i18next";
import type { ReactNode } from "react";

import {
  AlbumGrid,
  AttachmentView,
  AudioBubble,
  CallBubble,
  ChecklistBubble,
  hasLink,
  LinkifiedText,
  LinkPreviewCard,
  MeetingBubble,
  parseCallInfo,
  parseLinkPreview,
  parseMeetingInfo,
  PollBubble,
  StickerMessage,
  type ContentRowCallbacks,
} from "../content";
import type { Attachment, ChannelMember } from "../server/records";
import { cutText, ROW_TEXT_LIMIT, rowText } from "../widgets/textCut";
import { isGalleryMedia } from "./channelGallery";
import { ClampedMessageText } from "./ClampedMessageText";
import { PendingFileCard } from "./MessageRowPendingCard";
import type { RowItem } from "./messageRows";

export interface ContentContext {
  t: TFunction;
  selectionMode: boolean;
  openFullTextWindow: (content: string, message: RowItem, title: string) => void;
  /** Opens the gallery at the attachment (pictures and videos). */
  openGallery?: (attachmentId: string) => void;
  retryPendingSend: (item: RowItem) => void;
  cancelPendingSend: (item: RowItem) => void;
  /** The in-place editor of this message, while it is edited. */
  editArea?: ReactNode;
  currentUserId: string;
  isMine: boolean;
  /** The channel's members (a checklist names who ticked an item). */
  members: readonly ChannelMember[];
  onJoinMeeting?: (meetingId: string) => void;
  /** The poll and checklist calls; absent where rows are shown outside a conversation. */
  content?: ContentRowCallbacks;
  /** Opens the file information dialog of a file row (not offered while absent). */
  openFileInfo?: (attachment: Attachment, message: RowItem) => void;
}

export interface ContentRenderer {
  name: string;
  matches: (message: RowItem, isEditing: boolean) => boolean;
  render: (message: RowItem, isEditing: boolean, context: ContentContext) => ReactNode;
}

/** Types this program knows; any other is logged once and shown plainly. */
const KNOWN_TYPES = new Set([
  "text",
  "image",
  "video",
  "album",
  "file",
  "audio",
  "sticker",
  "poll",
  "checklist",
  "system",
  "e2e",
]);
const MEDIA_TYPES = new Set(["image", "video", "album"]);

const loggedTypes = new Set<string>();

function noteUnknownType(message: RowItem): void {
  if (KNOWN_TYPES.has(message.type) || loggedTypes.has(message.type)) return;
  loggedTypes.add(message.type);
  console.warn("[rows] unknown message type, shown plainly:", message.type, message.id);
}

const isPendingFile = (message: RowItem) => message.pending !== undefined && message.type !== "text";

/** Files of a stored message can be dragged out; never while selecting or sending. */
const dragEnabled = (message: RowItem, context: ContentContext) =>
  !context.selectionMode && message.pending === undefined;

function galleryOpener(message: RowItem, attachment: Attachment, context: ContentContext): (() => void) | undefined {
  const open = context.openGallery;
  if (open === undefined || message.pending !== undefined || attachment.id === "" || !isGalleryMedia(attachment))
    return undefined;
  return () => {
    if (!context.selectionMode) open(attachment.id);
  };
}

function fileInfoOpener(message: RowItem, attachment: Attachment, context: ContentContext): (() => void) | undefined {
  const open = context.openFileInfo;
  if (open === undefined || context.selectionMode || message.pending !== undefined) return undefined;
  return () => open(attachment, message);
}

function attachmentsBlock(message: RowItem, context: ContentContext): ReactNode {
  if (message.attachments.length === 0) return null;
  if (message.type === "album") {
    return (
      <AlbumGrid
        attachments={message.attachments}
        onMediaClick={(attachmentId) => {
          const attachment = message.attachments.find((entry) => entry.id === attachmentId);
          if (attachment !== undefined) galleryOpener(message, attachment, context)?.();
        }}
        dragEnabled={dragEnabled(message, context)}
      />
    );
  }
  return (
    <div className="message-attachments">
      {message.attachments.map((attachment, index) => (
        <AttachmentView
          key={attachment.id === "" ? index : attachment.id}
          attachment={attachment}
          onMediaClick={galleryOpener(message, attachment, context)}
          onFileClick={fileInfoOpener(message, attachment, context)}
          dragEnabled={dragEnabled(message, context)}
        />
      ))}
    </div>
  );
}

function linkPreviewBlock(message: RowItem, context: ContentContext): ReactNode {
  const preview = parseLinkPreview(message);
  return preview === null ? null : <LinkPreviewCard preview={preview} dragEnabled={dragEnabled(message, context)} />;
}

function textBlock(message: RowItem, context: ContentContext): ReactNode {
  if (message.content === "") return null;
  if (message.type !== "text") {
    return (
      <div className="message-text-wrap">
        <div className="message-text">{rowText(message.content)}</div>
      </div>
    );
  }
  const title = context.t("chatArea.fullTextTitle");
  // The row lays out and scans for links only what its clamp can show; the
  // full-text window gets the whole text.
  const shown = cutText(message.content, ROW_TEXT_LIMIT);
  return (
    <ClampedMessageText
      moreLabel={context.t("chatArea.viewFullText")}
      onMore={() => {
        if (!context.selectionMode) context.openFullTextWindow(message.content, message, title);
      }}
      cut={shown.cut}
    >
      {hasLink(shown.text) ? <LinkifiedText text={shown.text} /> : shown.text}
    </ClampedMessageText>
  );
}

function body(message: RowItem, isEditing: boolean, context: ContentContext): ReactNode {
  noteUnknownType(message);
  const attachments = attachmentsBlock(message, context);
  if (isEditing) {
    return (
      <>
        {attachments}
        {context.editArea}
      </>
    );
  }
  const preview = linkPreviewBlock(message, context);
  if (MEDIA_TYPES.has(message.type) && attachments !== null) {
    const media =
      message.content === "" ? (
        attachments
      ) : (
        <div className="media-card">
          {attachments}
          <div className="message-text media-caption">{rowText(message.content)}</div>
        </div>
      );
    return (
      <>
        {media}
        {preview}
      </>
    );
  }
  const text = textBlock(message, context);
  if (attachments === null && text === null && preview === null) {
    // Nothing to draw: an empty bubble would read as a broken row.
    return <div className="message-text message-text--fallback">{context.t("chatArea.message")}</div>;
  }
  return (
    <>
      {attachments}
      {text}
      {preview}
    </>
  );
}

const noJoin = () => {};

function firstGalleryAttachment(message: RowItem, context: ContentContext): ((id: string) => void) | undefined {
  const first = message.attachments[0];
  if (first === undefined) return undefined;
  const open = galleryOpener(message, first, context);
  return open === undefined ? undefined : () => open();
}

export const CONTENT_RENDERERS: readonly ContentRenderer[] = [
  {
    name: "call",
    matches: (message) => message.type === "system" && parseCallInfo(message) !== null,
    render: (message, _, context) => (
      <CallBubble msg={message} currentUserId={context.currentUserId} isMine={context.isMine} />
    ),
  },
  {
    name: "meeting",
    matches: (message) => message.type === "system" && parseMeetingInfo(message) !== null,
    render: (message, _, context) => (
      <MeetingBubble msg={message} isMine={context.isMine} onJoin={context.onJoinMeeting ?? noJoin} />
    ),
  },
  {
    name: "sticker",
    matches: (message) => message.type === "sticker",
    render: (message, _, context) => (
      <StickerMessage msg={message} onOpenGallery={firstGalleryAttachment(message, context)} />
    ),
  },
  {
    name: "poll",
    matches: (message) => message.type === "poll",
    render: (message, _, context) => {
      const content = context.content;
      return (
        <PollBubble
          msg={message}
          currentUserId={context.currentUserId}
          onEdit={content === undefined ? undefined : () => content.editPoll(message)}
        />
      );
    },
  },
  {
    name: "checklist",
    matches: (message) => message.type === "checklist",
    render: (message, _, context) => {
      const content = context.content;
      return (
        <ChecklistBubble
          msg={message}
          currentUserId={context.currentUserId}
          members={context.members}
          onToggle={(itemId, checked) => content?.toggleChecklistItem(message, itemId, checked)}
          onEdit={content === undefined ? undefined : () => content.editChecklist(message)}
          onSetCompleted={
            content === undefined ? undefined : (completed) => content.setChecklistCompleted(message, completed)
          }
        />
      );
    },
  },
  {
    name: "audio",
    matches: (message) => message.type === "audio" && message.attachments.length > 0,
    render: (message, _, context) => <AudioBubble attachment={message.attachments[0]} isMine={context.isMine} />,
  },
  {
    name: "pendingFileCard",
    // Items with a local preview get the card too until the media previews arrive.
    matches: (message) => isPendingFile(message) && message.attachments.length === 0,
    render: (message, _, context) => (
      <PendingFileCard
        item={message}
        onRetry={() => context.retryPendingSend(message)}
        onCancel={() => context.cancelPendingSend(message)}
      />
    ),
  },
  { name: "body", matches: () => true, render: body },
];

export function renderMessageContent(
  message: RowItem,
  isEditing: boolean,
  context: ContentContext,
  renderers: readonly ContentRenderer[] = CONTENT_RENDERERS,
): ReactNode {
  const renderer = renderers.find((entry) => entry.matches(message, isEditing));
  return renderer === undefined ? null : renderer.render(message, isEditing, context);
}
