// A click on a picture or video opens the gallery window on all of the
// channel's media. The media come from the server in pages; paging stops at
// the last page, at an empty page (whatever it says about more) and after
// MAX_MEDIA_PAGES pages, so a server that keeps saying "more" cannot keep
// the click busy forever. Without the server's list the view's loaded
// messages serve. One gallery window per view: a new one replaces the last.
import { i18n } from "../appearance/i18n";
import { readList } from "../server/jsonRead";
import type { RealtimeClient } from "../server/realtimeClient";
import { normalizeMessage, type Attachment, type Message } from "../server/records";
import { MediaUrl } from "../server/storage";
import { formatDateTime } from "../widgets/timeFormat";
import {
  closeWindowByLabel,
  createAuxWindow,
  openPageInBrowserWindow,
  removeHandOff,
  storeHandOff,
  windowsAvailable,
} from "./auxWindows";
import { senderName } from "./messageRows";

export const GALLERY_DATA_KEY = "gallery_data";
export const GALLERY_PAGE = "index.html#gallery";
export const MEDIA_PAGE_SIZE = 100;
export const MAX_MEDIA_PAGES = 20;

export interface GalleryItem {
  /** With absolute URLs: the gallery's page resolves nothing itself. */
  attachment: Attachment;
  messageId: string;
  senderName: string;
  time: string;
}

export interface GalleryHandOff {
  items: GalleryItem[];
  index: number;
}

export type MediaRpc = Pick<RealtimeClient, "rpc">;

export function isGalleryMedia(attachment: Attachment): boolean {
  const { type, mime_type: mime } = attachment;
  return type === "image" || type === "video" || mime.startsWith("image/") || mime.startsWith("video/");
}

/** Every picture and video of the messages, in their order. */
export function galleryItems(messages: readonly Message[]): GalleryItem[] {
  return messages.flatMap((message) =>
    message.attachments.filter(isGalleryMedia).map((attachment) => ({
      attachment: {
        ...attachment,
        original_url: MediaUrl.toAbsolute(attachment.original_url),
        thumbnail_url: MediaUrl.toAbsolute(attachment.thumbnail_url),
      },
      messageId: message.id,
      senderName: senderName(message.sender) ?? i18n.t("common.peerDeleted"),
      time: formatDateTime(message.created_at),
    })),
  );
}

/** The channel's media messages, page by page; a refused page rejects. */
export async function collectChannelMedia(realtime: MediaRpc, channelId: string): Promise<Message[]> {
  const messages: Message[] = [];
  for (let page = 0; page < MAX_MEDIA_PAGES; page++) {
    const answer = await realtime.rpc("getChannelMedia", {
      channel_id: channelId,
      media_type: "media",
      offset: messages.length,
      limit: MEDIA_PAGE_SIZE,
    });
    const received = readList(answer.messages, normalizeMessage);
    messages.push(...received);
    if (received.length === 0 || answer.has_more !== true) return messages;
  }
  console.warn("[Gallery] media paging stopped after", MAX_MEDIA_PAGES, "pages:", channelId);
  return messages;
}

/** The items to show and where to start, or null when the clicked attachment is in neither list. */
export async function galleryHandOff(
  realtime: MediaRpc,
  channelId: string,
  attachmentId: string,
  loaded: readonly Message[],
): Promise<GalleryHandOff | null> {
  let items: GalleryItem[];
  try {
    items = galleryItems(await collectChannelMedia(realtime, channelId));
  } catch (error) {
    console.error("[Gallery] getChannelMedia failed, using the loaded messages:", error);
    items = galleryItems(loaded);
  }
  let index = items.findIndex((item) => item.attachment.id === attachmentId);
  if (index < 0) {
    console.warn("[Gallery] the clicked item is not in the channel's media; looking in the loaded messages");
    items = galleryItems(loaded);
    index = items.findIndex((item) => item.attachment.id === attachmentId);
  }
  if (index < 0) {
    console.error("[Gallery] the clicked item was not found:", attachmentId);
    return null;
  }
  return { items, index };
}

export interface ChannelGallery {
  /** Opens the gallery at the attachment; `loaded` are the view's messages. */
  open(channelId: string, attachmentId: string, loaded: readonly Message[]): Promise<void>;
}

/** The gallery opener of one view: it remembers the window it opened last. */
export function createChannelGallery(realtime: MediaRpc, now: () => number = Date.now): ChannelGallery {
  let lastLabel: string | null = null;
  // Only the newest click opens a window: an older one's media may arrive later.
  let opening = 0;

  const fallBack = (handOff: GalleryHandOff, error: unknown) => {
    console.error("[Gallery] WebviewWindow open failed, fallback to window.open:", error);
    storeHandOff(GALLERY_DATA_KEY, handOff);
    openPageInBrowserWindow(GALLERY_PAGE);
  };

  return {
    async open(channelId, attachmentId, loaded) {
      const ticket = ++opening;
      const handOff = await galleryHandOff(realtime, channelId, attachmentId, loaded);
      if (handOff === null || ticket !== opening) return;
      if (!windowsAvailable()) {
        fallBack(handOff, "the page is not running inside the desktop shell");
        return;
      }
      const previous = lastLabel;
      lastLabel = null;
      if (previous !== null) {
        await closeWindowByLabel(previous).catch((error: unknown) => {
          console.error("[Gallery] failed to close previous window:", error);
        });
      }
      try {
        storeHandOff(GALLERY_DATA_KEY, handOff);
        const label = `gallery-${now()}`;
        lastLabel = label;
        await createAuxWindow(
          label,
          {
            url: GALLERY_PAGE,
            title: i18n.t("chatArea.galleryWindowTitle"),
            maximized: true,
            focus: true,
            decorations: false,
            transparent: true,
            visible: true,
          },
          {
            onError: (error) => {
              console.error("[Gallery] WebviewWindow creation error:", error);
              if (lastLabel === label) lastLabel = null;
            },
            onDestroyed: () => {
              if (lastLabel !== label) return;
              lastLabel = null;
              removeHandOff(GALLERY_DATA_KEY);
            },
          },
        );
      } catch (error) {
        lastLabel = null;
        fallBack(handOff, error);
      }
    },
  };
}
