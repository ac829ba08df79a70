// A click on a picture or video opens the gallery window on all of the
// channel's media. The media come from the server in pages; paging stops at
// the last page, at an empty page (whatever it says about more) and after
// MAX_MEDIA_PAGES pages, so a server that keeps saying "more" cannot keep
// the click busy forever. Without the server's list the view's loaded
// messages serve. One gallery window per view: a new one replaces the last.
import { i18n } from "../appearance/i18n";
import { readList } from "../server/jsonRead";
import type { RealtimeClient } from "../server/realtimeClient";
import { normalizeMessage, type Message } from "../server/records";
import { createGalleryOpener, galleryItemsOf, type GalleryHandOff, type GalleryItem } from "../media";

export { GALLERY_DATA_KEY, isGalleryMedia, type GalleryHandOff, type GalleryItem } from "../media";
export const MEDIA_PAGE_SIZE = 100;
export const MAX_MEDIA_PAGES = 20;

export type MediaRpc = Pick<RealtimeClient, "rpc">;

/** Every picture and video of the messages, in their order; a sender without a name shows as deleted. */
export function galleryItems(messages: readonly Message[]): GalleryItem[] {
  return galleryItemsOf(messages, i18n.t("common.peerDeleted"));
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
  const opener = createGalleryOpener(now);
  // Only the newest click opens a window: an older one's media may arrive later.
  let opening = 0;
  return {
    async open(channelId, attachmentId, loaded) {
      const ticket = ++opening;
      const handOff = await galleryHandOff(realtime, channelId, attachmentId, loaded);
      if (handOff === null || ticket !== opening) return;
      await opener.open(handOff, i18n.t("chatArea.galleryWindowTitle"));
    },
  };
}
