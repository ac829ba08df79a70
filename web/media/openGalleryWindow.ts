// Photos and videos full screen in a window of their own: the hand-off in
// web storage, one gallery window per opener.
import type { Attachment } from "../server/records";

export const GALLERY_DATA_KEY = "gallery_data";

export interface GalleryItem {
  attachment: Attachment;
  messageId: string;
  senderName: string;
  time: string;
}

export interface GalleryHandOff {
  items: GalleryItem[];
  index: number;
}

export function openGalleryWindow(items: readonly GalleryItem[], index: number, title: string): Promise<void> {
  void items;
  void index;
  void title;
  return Promise.resolve();
}
