// Several pictures and videos of one message as a grid of up to four cells.
import type { Attachment } from "../server/records";
import { AttachmentView } from "./AttachmentView";

export interface AlbumGridProps {
  attachments: readonly Attachment[];
  onMediaClick: (attachmentId: string) => void;
}

export function AlbumGrid({ attachments, onMediaClick }: AlbumGridProps) {
  return (
    <div className="album-grid" data-count={Math.min(attachments.length, 4)}>
      {attachments.slice(0, 4).map((attachment) => (
        <AttachmentView key={attachment.id} attachment={attachment} onMediaClick={() => onMediaClick(attachment.id)} />
      ))}
    </div>
  );
}
