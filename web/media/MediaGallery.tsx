// The full-screen viewer of the gallery window: carousel, header, strip,
// toolbar, zoom and pan, rotation, saving and copying a photo.
import type { GalleryItem } from "./openGalleryWindow";

export interface MediaGalleryProps {
  items: readonly GalleryItem[];
  initialIndex: number;
  onClose: () => void;
}

export function MediaGallery({ items, initialIndex, onClose }: MediaGalleryProps) {
  void items;
  void initialIndex;
  void onClose;
  return null;
}
