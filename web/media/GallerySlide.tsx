// One slide of the gallery's carousel: a video with its controls, or a
// photo inside the zoom container that the zoom moves.
import type { MouseEvent as ReactMouseEvent, Ref } from "react";

import { LoadingImage } from "../content";
import type { Attachment } from "../server/records";
import { galleryOriginalUrl, galleryPhotoUrl } from "./galleryMedia";

export interface PhotoSlideProps {
  attachment: Attachment;
  /** Within one slide of the current one: load now rather than when shown. */
  near: boolean;
  /** Degrees; only the current photo carries one. */
  rotation: number;
  zoomContainerRef?: Ref<HTMLDivElement>;
  onLoaded: (attachmentId: string) => void;
  onContextMenu: (event: ReactMouseEvent) => void;
}

export function PhotoSlide({ attachment, near, rotation, zoomContainerRef, onLoaded, onContextMenu }: PhotoSlideProps) {
  return (
    <div className="swiper-zoom-container" ref={zoomContainerRef}>
      <LoadingImage
        wrapperClassName="media-gallery-image-wrap"
        className="media-gallery-image"
        src={galleryPhotoUrl(attachment)}
        alt={attachment.filename}
        draggable={false}
        loading={near ? "eager" : "lazy"}
        style={rotation === 0 ? undefined : { transform: `rotate(${rotation}deg)` }}
        onLoad={() => onLoaded(attachment.id)}
        onContextMenu={onContextMenu}
      />
    </div>
  );
}

export interface VideoSlideProps {
  attachment: Attachment;
  near: boolean;
}

export function VideoSlide({ attachment, near }: VideoSlideProps) {
  return (
    <video
      className="media-gallery-video"
      src={galleryOriginalUrl(attachment)}
      controls
      playsInline
      preload={near ? "metadata" : "none"}
      // The video's own clicks (play, seek) never close the gallery.
      onClick={(event) => event.stopPropagation()}
    />
  );
}
