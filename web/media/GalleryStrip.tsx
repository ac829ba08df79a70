// The thumbnail strip under the carousel: one square per item, the current
// one marked; a click jumps straight to that item.
import type { GalleryItem } from "./openGalleryWindow";
import { isGalleryVideo, stripThumbnailUrl } from "./galleryMedia";
import "./GalleryStrip.css";

export interface GalleryStripProps {
  items: readonly GalleryItem[];
  current: number;
  onPick: (index: number) => void;
}

export function GalleryStrip({ items, current, onPick }: GalleryStripProps) {
  return (
    <div className="media-gallery-strip" onClick={(event) => event.stopPropagation()}>
      {items.map((item, index) => {
        const thumb = stripThumbnailUrl(item.attachment);
        return (
          <button
            type="button"
            key={`${item.attachment.id}-${index}`}
            className={index === current ? "media-gallery-thumb active" : "media-gallery-thumb"}
            onClick={() => onPick(index)}
          >
            {thumb !== null && <img src={thumb} alt="" loading="lazy" draggable={false} />}
            {isGalleryVideo(item.attachment) && <span className="media-gallery-thumb-play">▶</span>}
          </button>
        );
      })}
    </div>
  );
}
