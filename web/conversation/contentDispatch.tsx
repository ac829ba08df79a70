// What goes inside a bubble, chosen by one table: the first entry whose
// test matches draws the content. Content types that arrive later (calls,
// meetings, stickers, polls, checklists, audio, media previews, link cards)
// take their place by adding an entry at their position in the table.
// Until then their messages fall through to the plain body below: the text
// as text and files by name. Server text is always rendered as text.
import type { TFunction } from "i18next";
import type { ReactNode } from "react";

import type { Attachment } from "../server/records";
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

function galleryOpener(message: RowItem, attachment: Attachment, context: ContentContext): (() => void) | null {
  const open = context.openGallery;
  if (open === undefined || message.pending !== undefined || attachment.id === "" || !isGalleryMedia(attachment))
    return null;
  return () => {
    if (!context.selectionMode) open(attachment.id);
  };
}

function attachmentsBlock(message: RowItem, context: ContentContext): ReactNode {
  if (message.attachments.length === 0) return null;
  return (
    <div className="message-attachments">
      {message.attachments.map((attachment, index) => {
        const name = attachment.filename === "" ? context.t("common.file") : attachment.filename;
        const key = attachment.id === "" ? index : attachment.id;
        // Pictures and videos of a stored message open the gallery (not while selecting).
        const opens = galleryOpener(message, attachment, context);
        return opens === null ? (
          <div key={key} className="attachment-file-name">
            {name}
          </div>
        ) : (
          <button key={key} type="button" className="attachment-file-name attachment-media-open" onClick={opens}>
            {name}
          </button>
        );
      })}
    </div>
  );
}

function textBlock(message: RowItem, context: ContentContext): ReactNode {
  if (message.content === "") return null;
  if (message.type !== "text") {
    return (
      <div className="message-text-wrap">
        <div className="message-text">{message.content}</div>
      </div>
    );
  }
  const title = context.t("chatArea.fullTextTitle");
  return (
    <ClampedMessageText
      moreLabel={context.t("chatArea.viewFullText")}
      onMore={() => {
        if (!context.selectionMode) context.openFullTextWindow(message.content, message, title);
      }}
    >
      {message.content}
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
  if (MEDIA_TYPES.has(message.type) && attachments !== null) {
    if (message.content === "") return attachments;
    return (
      <div className="media-card">
        {attachments}
        <div className="message-text media-caption">{message.content}</div>
      </div>
    );
  }
  const text = textBlock(message, context);
  if (attachments === null && text === null) {
    // Nothing to draw: an empty bubble would read as a broken row.
    return <div className="message-text message-text--fallback">{context.t("chatArea.message")}</div>;
  }
  return (
    <>
      {attachments}
      {text}
    </>
  );
}

export const CONTENT_RENDERERS: readonly ContentRenderer[] = [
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
