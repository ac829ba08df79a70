// The small picture under the pointer while an attachment is dragged out:
// a thumbnail of a picture or a video's still, else a coloured square with
// the file's extension. Made once per attachment and kept for the run.
import { extensionColour, extensionLabel, fileIconText, NEUTRAL_ICON_COLOUR } from "../content";
import type { Attachment } from "../server/records";
import { StorageClient } from "../server/storage";
import { fetchMedia, isExternalMediaUrl, resolveMediaUrl } from "./openCache";

export const DRAG_ICON_SIZE = 96;
/** Storage thumbnails are asked at twice the icon size, for sharp icons on dense screens. */
const THUMBNAIL_SIZE = DRAG_ICON_SIZE * 2;
const CORNER_RADIUS = 16;
const ICON_FONT = "700 26px Pretendard, system-ui, sans-serif";

/** What a drag icon needs of an attachment; a link preview's image has no size. */
export type DragOutAttachment = Omit<Attachment, "size"> & { size?: number };

/** The part of a 2D context the icons draw with. */
export type IconContext = Pick<
  CanvasRenderingContext2D,
  "fillStyle" | "font" | "textAlign" | "textBaseline" | "beginPath" | "roundRect" | "fill" | "fillText" | "drawImage"
>;

export interface IconCanvas {
  getContext(kind: "2d"): IconContext | null;
  toDataURL(type: "image/png"): string;
}

export interface DecodedImage {
  width: number;
  height: number;
  /** What the context draws. */
  source: CanvasImageSource;
  close(): void;
}

/** The network, the decoder and the canvas, as the icons reach them. */
export interface DragIconDeps {
  fetchMedia: (url: string) => Promise<Response>;
  decode: (body: Blob) => Promise<DecodedImage>;
  makeCanvas: (width: number, height: number) => IconCanvas;
}

function makeCanvas(width: number, height: number): IconCanvas {
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  return canvas;
}

async function decode(body: Blob): Promise<DecodedImage> {
  const bitmap = await createImageBitmap(body);
  return { width: bitmap.width, height: bitmap.height, source: bitmap, close: () => bitmap.close() };
}

export const SHELL_ICON_DEPS: DragIconDeps = { fetchMedia, decode, makeCanvas };

// The colours are the file rows' own, with two differences: audio gets a
// colour of its own, and the canvas cannot read the rows' theme colour, so a
// fixed grey stands in for it.
const AUDIO_COLOUR = "#8e24aa";
const AUDIO_EXTENSIONS: ReadonlySet<string> = new Set(["MP3", "M4A", "WAV", "AAC", "FLAC", "OGG"]);
const OTHER_COLOUR = "#6b7280";

/** The square's colour for an upper-cased extension. */
export function fileTypeColor(extension: string): string {
  if (AUDIO_EXTENSIONS.has(extension)) return AUDIO_COLOUR;
  const colour = extensionColour(extension);
  return colour === NEUTRAL_ICON_COLOUR ? OTHER_COLOUR : colour;
}

/** The file rows' extension label, but "" for a name without a ".": it names no type. */
function extensionOf(filename: string): string {
  return filename.includes(".") ? extensionLabel(filename) : "";
}

/** What the file-type icon shows: its colour and its label. */
export function fileTypeIconLook(filename: string): { colour: string; label: string } {
  const extension = extensionOf(filename);
  return { colour: fileTypeColor(extension), label: fileIconText(extension) };
}

/** A coloured rounded square with the extension in white; "" without a 2D context. */
export function drawFileTypeIcon(attachment: DragOutAttachment, deps: DragIconDeps = SHELL_ICON_DEPS): string {
  const { colour, label } = fileTypeIconLook(attachment.filename);
  const canvas = deps.makeCanvas(DRAG_ICON_SIZE, DRAG_ICON_SIZE);
  const context = canvas.getContext("2d");
  if (context === null) return "";
  context.beginPath();
  context.roundRect(0, 0, DRAG_ICON_SIZE, DRAG_ICON_SIZE, CORNER_RADIUS);
  context.fillStyle = colour;
  context.fill();
  context.fillStyle = "#ffffff";
  context.font = ICON_FONT;
  context.textAlign = "center";
  context.textBaseline = "middle";
  // One pixel low: capitals look centred that way.
  context.fillText(label, DRAG_ICON_SIZE / 2, DRAG_ICON_SIZE / 2 + 1);
  return canvas.toDataURL("image/png");
}

/** An image's size fitted into the icon: never enlarged, each side at least 1 px. */
export function dragIconSize(width: number, height: number): { width: number; height: number } {
  const scale = Math.min(DRAG_ICON_SIZE / width, DRAG_ICON_SIZE / height, 1);
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

/** The image at `url` as a PNG icon, or null when it cannot be fetched or decoded. */
export async function imageToDragIcon(url: string, deps: DragIconDeps = SHELL_ICON_DEPS): Promise<string | null> {
  try {
    const response = await deps.fetchMedia(url);
    if (!response.ok) return null;
    const image = await deps.decode(await response.blob());
    try {
      const size = dragIconSize(image.width, image.height);
      const canvas = deps.makeCanvas(size.width, size.height);
      const context = canvas.getContext("2d");
      if (context === null) return null;
      context.drawImage(image.source, 0, 0, size.width, size.height);
      return canvas.toDataURL("image/png");
    } finally {
      image.close();
    }
  } catch {
    // The file-type icon stands in.
    return null;
  }
}

const isImage = (attachment: DragOutAttachment) =>
  attachment.type === "image" || attachment.mime_type.startsWith("image/");
const isVideo = (attachment: DragOutAttachment) =>
  attachment.type === "video" || attachment.mime_type.startsWith("video/");

/** The picture the icon is made from, or null for a file-type icon. */
export function dragIconSource(attachment: DragOutAttachment): string | null {
  if (isImage(attachment) && attachment.original_url !== "") {
    if (isExternalMediaUrl(attachment.original_url)) return attachment.original_url;
    return StorageClient.client().getThumbnailUrl(resolveMediaUrl(attachment.original_url), THUMBNAIL_SIZE);
  }
  if (isVideo(attachment) && attachment.thumbnail_url !== "") {
    return StorageClient.client().getThumbnailUrl(resolveMediaUrl(attachment.thumbnail_url), THUMBNAIL_SIZE);
  }
  return null;
}

const dragIconCache = new Map<string, string>();

/** The attachment's drag icon (a PNG data URL, "" when none could be made). */
export async function dragIconFor(
  attachment: DragOutAttachment,
  deps: DragIconDeps = SHELL_ICON_DEPS,
): Promise<string> {
  const cached = dragIconCache.get(attachment.id);
  if (cached !== undefined) return cached;
  const source = dragIconSource(attachment);
  const picture = source === null ? null : await imageToDragIcon(source, deps);
  const icon = picture ?? drawFileTypeIcon(attachment, deps);
  if (icon !== "") dragIconCache.set(attachment.id, icon);
  return icon;
}
