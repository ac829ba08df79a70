// A conversation's shared content in four tabs over getChannelMedia:
// photos and videos, files, music and links. Pictures open the gallery
// window, files their information dialog, music plays in the list.
import { useState, type ComponentType } from "react";
import { useTranslation } from "react-i18next";

import { useApp } from "../app";
import type { Attachment, Message } from "../server/records";
import { DragOutHost } from "./DragOutHost";
import { FileInfoDialog, type FileInfoDialogProps, type FileInfoTarget } from "./FileInfoDialog";
import { browserDateText, browserSizeText, joinDetails } from "./mediaBrowserText";
import { attachmentEntriesOf, galleryItemsOf, isGalleryMedia, linkEntryOf, nicknameOf } from "./mediaEntries";
import { MediaThumb } from "./MediaThumb";
import { MusicList } from "./MusicList";
import { saveAttachmentAs } from "./openCache";
import { openGalleryWindow } from "./openGalleryWindow";
import { MEDIA_TABS, useMediaPages, type MediaTab } from "./useMediaPages";
import "./MediaBrowser.css";

const TAB_LABELS: Record<MediaTab, string> = {
  media: "media.tabMedia",
  file: "common.file",
  music: "media.music",
  link: "media.link",
};

const EMPTY_TEXTS: Record<MediaTab, string> = {
  media: "media.emptyMedia",
  file: "media.emptyFiles",
  music: "media.emptyMusic",
  link: "media.emptyLinks",
};

const THUMB_SIZE = 240;

/** What the browser hands its items to; tests pass recording ones. */
export interface MediaBrowserActions {
  openGallery: typeof openGalleryWindow;
  saveAttachment: typeof saveAttachmentAs;
  fileInfoDialog: ComponentType<FileInfoDialogProps>;
}

const DESKTOP_ACTIONS: MediaBrowserActions = {
  openGallery: openGalleryWindow,
  saveAttachment: saveAttachmentAs,
  fileInfoDialog: FileInfoDialog,
};

export interface MediaBrowserProps {
  channelId: string;
  actions?: MediaBrowserActions;
}

export function MediaBrowser({ channelId, actions = DESKTOP_ACTIONS }: MediaBrowserProps) {
  const { t } = useTranslation();
  const { services } = useApp();
  const [tab, setTab] = useState<MediaTab>("media");
  // The dialog belongs to a file of this conversation: another one closes it.
  const [fileInfoOf, setFileInfo] = useState<{ channelId: string; target: FileInfoTarget } | null>(null);
  const fileInfo = fileInfoOf?.channelId === channelId ? fileInfoOf.target : null;
  const pages = useMediaPages(services.realtime, channelId, tab);
  const Dialog = actions.fileInfoDialog;

  const openGallery = (messages: readonly Message[], attachment: Attachment) => {
    const items = galleryItemsOf(messages, t("common.unknown"));
    const index = items.findIndex((item) => item.attachment.id === attachment.id);
    actions.openGallery(items, Math.max(0, index), t("chatArea.galleryWindowTitle")).catch((error: unknown) => {
      console.error("[MediaBrowser] gallery failed:", error);
    });
  };

  const save = (attachment: Attachment) => {
    actions
      .saveAttachment(attachment, t("common.saveFile"), () => {})
      .catch((error: unknown) => {
        console.error("[MediaBrowser] save failed:", error);
      });
  };

  const content = (messages: Message[]) => {
    switch (tab) {
      case "media":
        return (
          <div className="media-browser-grid">
            {messages.flatMap((message) =>
              message.attachments.filter(isGalleryMedia).map((attachment) => (
                <DragOutHost
                  key={`${message.id} ${attachment.id}`}
                  as="button"
                  type="button"
                  attachment={attachment}
                  className="media-browser-cell"
                  onClick={() => openGallery(messages, attachment)}
                >
                  <MediaThumb
                    src={services.storage.getThumbnailUrl(
                      attachment.thumbnail_url || attachment.original_url,
                      THUMB_SIZE,
                    )}
                  />
                  {attachment.type === "video" && <span className="media-browser-play">▶</span>}
                </DragOutHost>
              )),
            )}
          </div>
        );
      case "file":
        return attachmentEntriesOf(messages).map(({ attachment, message }) => (
          <DragOutHost
            key={`${message.id} ${attachment.id}`}
            as="button"
            type="button"
            attachment={attachment}
            compact
            className="media-browser-row media-browser-file"
            onClick={() =>
              setFileInfo({
                channelId,
                target: { attachment, senderName: nicknameOf(message), createdAt: message.created_at },
              })
            }
          >
            <span className="media-browser-row-icon">📄</span>
            <span className="media-browser-row-main">
              <span className="media-browser-row-name">{attachment.filename || t("common.file")}</span>
              <span className="media-browser-row-meta">
                {joinDetails([browserSizeText(attachment.size), nicknameOf(message)])}
              </span>
            </span>
            <span className="media-browser-row-date">{browserDateText(message.created_at)}</span>
          </DragOutHost>
        ));
      case "music":
        return <MusicList messages={messages} fmtSize={browserSizeText} fmtDate={browserDateText} onSave={save} />;
      case "link":
        return messages.map((message) => <LinkRow key={message.id} message={message} />);
    }
  };

  const empty = !pages.loading && pages.messages.length === 0;
  return (
    <div className="media-browser">
      <div className="media-browser-tabs" role="tablist">
        {MEDIA_TABS.map((key) => (
          <button
            key={key}
            type="button"
            role="tab"
            aria-selected={key === tab}
            className={key === tab ? "media-browser-tab active" : "media-browser-tab"}
            onClick={() => setTab(key)}
          >
            {t(TAB_LABELS[key])}
          </button>
        ))}
      </div>
      <div className="media-browser-body">
        {pages.failed ? (
          <div className="media-browser-status media-browser-error">{t("common.loadFailed")}</div>
        ) : empty ? (
          <div className="media-browser-status">{t(EMPTY_TEXTS[tab])}</div>
        ) : (
          content(pages.messages)
        )}
        {pages.loading && <div className="media-browser-status">{t("common.loading")}</div>}
        {!pages.loading && pages.hasMore && pages.messages.length > 0 && (
          <button type="button" className="media-browser-more" onClick={() => pages.loadMore()}>
            {t("common.loadMore")}
          </button>
        )}
      </div>
      {fileInfo !== null && <Dialog target={fileInfo} onClose={() => setFileInfo(null)} />}
    </div>
  );
}

function LinkRow({ message }: { message: Message }) {
  const { href, title, url } = linkEntryOf(message);
  const inner = (
    <>
      <span className="media-browser-row-icon">🔗</span>
      <span className="media-browser-row-main">
        <span className="media-browser-row-name">{title}</span>
        <span className="media-browser-row-meta">{url}</span>
      </span>
      <span className="media-browser-row-date">{browserDateText(message.created_at)}</span>
    </>
  );
  if (href === null) return <div className="media-browser-row media-browser-link">{inner}</div>;
  return (
    <a className="media-browser-row media-browser-link" href={href} target="_blank" rel="noreferrer">
      {inner}
    </a>
  );
}
