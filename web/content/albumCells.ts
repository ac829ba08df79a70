// The cells of an album: up to four, the first one large when it stands
// alone in its row (one or three cells), and the count of the rest on the
// fourth.
import type { Attachment } from "../server/records";
import { StorageClient } from "../server/storage";
import { isVideoAttachment } from "./attachmentKinds";
import { mediaUrlWithAuth } from "./mediaUrl";

export const ALBUM_MAX_CELLS = 4;
const LARGE_CELL_WIDTH = 600;
const CELL_WIDTH = 400;

export interface AlbumCell {
  attachment: Attachment;
  /** The list thumbnail the cell shows. */
  src: string;
  isVideo: boolean;
  /** "+N" on the last cell when more attachments are hidden; null otherwise. */
  moreLabel: string | null;
}

/** A video shows its still first, a picture itself first; "" when neither is known. */
function cellSource(attachment: Attachment, isVideo: boolean): string {
  const [first, second] = isVideo
    ? [attachment.thumbnail_url, attachment.original_url]
    : [attachment.original_url, attachment.thumbnail_url];
  return first !== "" ? first : second;
}

export function albumCells(
  attachments: readonly Attachment[],
  storage: StorageClient = StorageClient.client(),
): AlbumCell[] {
  const shown = attachments.slice(0, ALBUM_MAX_CELLS);
  const largeFirst = shown.length === 1 || shown.length === 3;
  return shown.map((attachment, index) => {
    const isVideo = isVideoAttachment(attachment);
    const width = index === 0 && largeFirst ? LARGE_CELL_WIDTH : CELL_WIDTH;
    const hidesRest = index === ALBUM_MAX_CELLS - 1 && attachments.length > ALBUM_MAX_CELLS;
    return {
      attachment,
      src: storage.getListThumbnailUrl(mediaUrlWithAuth(cellSource(attachment, isVideo), storage), width),
      isVideo,
      // The fourth cell itself counts among the hidden ones.
      moreLabel: hidesRest ? `+${attachments.length - (ALBUM_MAX_CELLS - 1)}` : null,
    };
  });
}
