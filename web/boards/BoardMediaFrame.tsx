// A photo or video of an article or a comment, in a box of its own shape
// that shows a spinner until the picture has loaded (or failed to).
import { clsx } from "clsx";
import { useCallback, useState, type CSSProperties, type ReactNode } from "react";

import { boardDetailUrl } from "./boardDisplay";
import { boardVideoUrl, isVideoAttachment, mediaAspectRatio } from "./boardMedia";
import type { ArticleAttachment } from "./types";

export interface BoardMediaFrameProps {
  attachment: ArticleAttachment;
  className?: string;
  style?: CSSProperties;
  onClick?: () => void;
  /** Draws the picture; it calls `onLoaded` once it has loaded or failed. */
  children: (onLoaded: () => void) => ReactNode;
}

export function BoardMediaFrame({ attachment, className, style, onClick, children }: BoardMediaFrameProps) {
  const [loaded, setLoaded] = useState(false);
  const onLoaded = useCallback(() => setLoaded(true), []);
  return (
    <div
      className={clsx("board-media-frame", className, loaded && "loaded")}
      style={{ aspectRatio: mediaAspectRatio(attachment), ...style }}
      onClick={onClick}
    >
      {!loaded && <span className="board-media-spinner" aria-hidden="true" />}
      {children(onLoaded)}
    </div>
  );
}

export interface BoardMediaProps {
  attachment: ArticleAttachment;
  /** Width (px) of the detail picture asked of the storage server. */
  width: number;
  className?: string;
  onOpen: () => void;
}

/**
 * A photo as its detail picture; a video as its poster, or, without one,
 * as the video itself loading only its metadata (its frame at 0.1 s shows).
 */
export function BoardMedia({ attachment, width, className, onOpen }: BoardMediaProps) {
  const video = isVideoAttachment(attachment);
  return (
    <BoardMediaFrame
      attachment={attachment}
      className={clsx(className, video ? "board-media-video" : "board-media-image")}
      style={{ cursor: video ? "pointer" : "zoom-in" }}
      onClick={onOpen}
    >
      {(onLoaded) => (
        <>
          {video && attachment.thumbnail_url === "" ? (
            <video
              className="board-media-content"
              src={boardVideoUrl(attachment.original_url)}
              muted
              playsInline
              preload="metadata"
              onLoadedMetadata={onLoaded}
              onError={onLoaded}
            />
          ) : (
            <img
              className="board-media-content"
              src={boardDetailUrl(video ? attachment.thumbnail_url : attachment.original_url, width)}
              alt=""
              draggable={false}
              onLoad={onLoaded}
              onError={onLoaded}
            />
          )}
          {video && (
            <span className="board-media-play" aria-hidden="true">
              ▶
            </span>
          )}
        </>
      )}
    </BoardMediaFrame>
  );
}
