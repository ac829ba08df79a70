// How an attachment of an article or a comment is drawn: photos and videos
// inline in a frame of their own shape, everything else as a file to save.
import { signedStorageUrl } from "./boardDisplay";
import type { ArticleAttachment } from "./types";

type MediaFields = Pick<ArticleAttachment, "type" | "mime_type">;

export function isMediaAttachment(attachment: MediaFields): boolean {
  return (
    attachment.type === "image" ||
    attachment.type === "video" ||
    attachment.mime_type.startsWith("image/") ||
    attachment.mime_type.startsWith("video/")
  );
}

export function isVideoAttachment(attachment: MediaFields): boolean {
  return attachment.type === "video" || attachment.mime_type.startsWith("video/");
}

const MIN_RATIO = 0.5;
const MAX_RATIO = 2;

/**
 * The frame's width over its height: the picture's own, kept between 1:2
 * and 2:1 so a panorama or a tall strip stays readable; 16:9 for a video
 * of unknown size, square otherwise.
 */
export function mediaAspectRatio(attachment: ArticleAttachment): number {
  const { width, height } = attachment;
  if (width > 0 && height > 0 && Number.isFinite(width / height))
    return Math.min(MAX_RATIO, Math.max(MIN_RATIO, width / height));
  return isVideoAttachment(attachment) ? 16 / 9 : 1;
}

/** The video's address, starting at 0.1 s so that its first frame serves as the poster; "" without one. */
export function boardVideoUrl(pathOrUrl: string | null | undefined): string {
  const signed = signedStorageUrl(pathOrUrl);
  return signed === "" ? "" : `${signed}#t=0.1`;
}
