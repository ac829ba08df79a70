// The attachment record of a preview card's image, so that the image can be
// dragged out like a sent picture: it is downloaded from its own host.
import type { Attachment } from "../server/records";

/** No size: nothing is known of the image until it is downloaded. */
export type LinkImageAttachment = Omit<Attachment, "size">;

const IMAGE_NAME = /\.(jpg|jpeg|png|gif|webp|avif|svg|bmp|heic)$/i;

/** A 32-bit hash of the URL (times 33, XOR each UTF-16 unit), so one image always gets one id. */
function urlHash(url: string): number {
  let hash = 5381;
  for (let i = 0; i < url.length; i++) hash = ((hash * 33) ^ url.charCodeAt(i)) >>> 0;
  return hash;
}

/** The segment decoded; kept as it stands when one of its escapes is malformed. */
function decodedSegment(segment: string): string {
  try {
    return decodeURIComponent(segment);
  } catch {
    return segment;
  }
}

function fileNameOf(url: string): string {
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return "image";
  }
  const last = decodedSegment(parsed.pathname.slice(parsed.pathname.lastIndexOf("/") + 1));
  if (IMAGE_NAME.test(last)) return last;
  return parsed.hostname.replace(/^www\./, "");
}

export function linkImageAttachment(imageUrl: string): LinkImageAttachment {
  return {
    id: `link-image-${urlHash(imageUrl).toString(16)}`,
    type: "image",
    mime_type: "",
    original_url: imageUrl,
    thumbnail_url: "",
    filename: fileNameOf(imageUrl),
  };
}
