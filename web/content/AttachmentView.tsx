// One attachment of a message: a picture, a video's still or a file row.
// Pictures and stills come as storage renditions sized for the bubble;
// a video is never played (or downloaded) inside the bubble.
import { useTranslation } from "react-i18next";

import { DragOutHost } from "../media";
import type { Attachment } from "../server/records";
import { StorageClient } from "../server/storage";
import { fitAttachmentBox, type Box } from "./attachmentFit";
import { AttachmentFileRow } from "./AttachmentFileRow";
import { isImageAttachment, isVideoAttachment } from "./attachmentKinds";
import type { AttachmentSaveDeps } from "./attachmentSave";
import { LoadingImage } from "./LoadingImage";
import { mediaUrlWithAuth } from "./mediaUrl";
import "./attachments.css";

export interface AttachmentViewProps {
  attachment: Attachment;
  onMediaClick?: () => void;
  onFileClick?: () => void;
  dragEnabled?: boolean;
  /** Test seam: the dialog, fetch, write and reveal of a file row's save. */
  saveDeps?: AttachmentSaveDeps;
}

const IMAGE_LIMITS = { width: 280, height: 300 };
const VIDEO_LIMITS = { width: 320, height: 300 };
const DETAIL_WIDTH = 800;
const DETAIL_QUALITY = 90;
const POSTER_WIDTH = 800;

const boxStyle = (box: Box | null) => (box === null ? undefined : { width: box.width, height: box.height });

function AttachmentImage({ attachment, onMediaClick, dragEnabled = false }: AttachmentViewProps) {
  const { t } = useTranslation();
  const storage = StorageClient.client();
  const source = attachment.original_url !== "" ? attachment.original_url : attachment.thumbnail_url;
  const src = storage.getDetailUrl(mediaUrlWithAuth(source), DETAIL_WIDTH, DETAIL_QUALITY);
  const box = fitAttachmentBox(attachment.width, attachment.height, IMAGE_LIMITS.width, IMAGE_LIMITS.height);
  return (
    <DragOutHost className="attachment-image-link" attachment={attachment} enabled={dragEnabled} onClick={onMediaClick}>
      <LoadingImage
        src={src}
        className="attachment-image"
        alt={attachment.filename === "" ? t("common.image") : attachment.filename}
        loading="lazy"
        width={box?.width}
        height={box?.height}
        wrapperStyle={boxStyle(box)}
      />
    </DragOutHost>
  );
}

function AttachmentVideo({ attachment, onMediaClick, dragEnabled = false }: AttachmentViewProps) {
  const box = fitAttachmentBox(attachment.width, attachment.height, VIDEO_LIMITS.width, VIDEO_LIMITS.height);
  const style = boxStyle(box);
  return (
    <DragOutHost className="attachment-video" attachment={attachment} enabled={dragEnabled} onClick={onMediaClick}>
      <div className="attachment-video-thumb">
        {attachment.thumbnail_url !== "" ? (
          <LoadingImage
            src={StorageClient.client().getListThumbnailUrl(mediaUrlWithAuth(attachment.thumbnail_url), POSTER_WIDTH)}
            className="attachment-video-player"
            alt=""
            loading="lazy"
            width={box?.width}
            height={box?.height}
            wrapperStyle={style}
          />
        ) : (
          // Only the metadata: enough for the engine to draw the first frame.
          <video
            className="attachment-video-player"
            src={mediaUrlWithAuth(attachment.original_url)}
            preload="metadata"
            style={style}
          />
        )}
        <span className="attachment-video-play">▶</span>
      </div>
    </DragOutHost>
  );
}

export function AttachmentView(props: AttachmentViewProps) {
  const { attachment } = props;
  if (isImageAttachment(attachment)) return <AttachmentImage {...props} />;
  if (isVideoAttachment(attachment)) return <AttachmentVideo {...props} />;
  return (
    <AttachmentFileRow
      attachment={attachment}
      onFileClick={props.onFileClick}
      dragEnabled={props.dragEnabled}
      saveDeps={props.saveDeps}
    />
  );
}
