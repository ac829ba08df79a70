// Several pictures and videos of one message as a grid of up to four cells.
import { DragOutHost } from "../media";
import type { Attachment } from "../server/records";
import { albumCells } from "./albumCells";
import { LoadingImage } from "./LoadingImage";
import "./attachments.css";

export interface AlbumGridProps {
  attachments: readonly Attachment[];
  onMediaClick: (attachmentId: string) => void;
  dragEnabled?: boolean;
}

const FILL = { width: "100%", height: "100%" };

export function AlbumGrid({ attachments, onMediaClick, dragEnabled = false }: AlbumGridProps) {
  const cells = albumCells(attachments);
  return (
    <div className="album-grid" data-count={cells.length}>
      {cells.map(({ attachment, src, isVideo, moreLabel }, index) => (
        <DragOutHost
          key={attachment.id === "" ? index : attachment.id}
          className="album-cell"
          attachment={attachment}
          enabled={dragEnabled}
          onClick={() => onMediaClick(attachment.id)}
        >
          <LoadingImage src={src} alt="" loading="lazy" wrapperStyle={FILL} />
          {isVideo && <span className="album-play-icon">▶</span>}
          {moreLabel !== null && <div className="album-more-overlay">{moreLabel}</div>}
        </DragOutHost>
      ))}
    </div>
  );
}
