// The steps of a photo send in a room: the picked images prepared (scaled
// down or freed of their location), a placeholder that shows them while
// they go up, and the uploads one after another.
import type { OpenChatMessage } from "../server/featureRecords";
import type { OpenChatOutgoingFile } from "../server/rpcCatalogue";
import type { OpenChatUpload } from "./upload";

export const MAX_PHOTOS_PER_SEND = 10;
export const PLACEHOLDER_ID_PREFIX = "pending_";

/** What preparing a photo needs of the media layer and the page. */
export interface PhotoTools {
  /** A JPEG when the photo is too large (or not a kind the web shows); null: no change needed. */
  downscale(file: Blob): Promise<Blob | null>;
  stripLocation(file: Blob): Promise<Blob>;
  imageSize(file: Blob): Promise<{ width: number; height: number } | null>;
  previewUrl(blob: Blob): string;
}

export interface PreparedPhoto {
  blob: Blob;
  fileName: string;
  width: number;
  height: number;
  preview: string;
}

/** The images among the picked files, at most as many as one send takes. */
export function pickPhotos(files: readonly File[]): File[] {
  return files.filter((file) => file.type.startsWith("image/")).slice(0, MAX_PHOTOS_PER_SEND);
}

function splitName(name: string): { base: string; extension: string } {
  const dot = name.lastIndexOf(".");
  if (dot <= 0) return { base: name, extension: "" };
  return { base: name.slice(0, dot), extension: name.slice(dot + 1) };
}

/** The name a photo goes up under; a re-encoded one is a JPEG whatever it was. */
export function photoFileName(originalName: string, index: number, downscaled: boolean, unixSeconds: number): string {
  const { base, extension } = splitName(originalName);
  const stem = base === "" ? `photo_${unixSeconds}_${index}` : base;
  const suffix = downscaled || extension === "" ? "jpg" : extension.toLowerCase();
  return `${stem}.${suffix}`;
}

async function preparePhoto(file: File, index: number, tools: PhotoTools, unixSeconds: number): Promise<PreparedPhoto> {
  const downscaled = await tools.downscale(file);
  const blob = downscaled ?? (await tools.stripLocation(file));
  const size = await tools.imageSize(blob);
  if (size === null) throw new Error("the photo's size could not be read");
  return {
    blob,
    fileName: photoFileName(file.name, index, downscaled !== null, unixSeconds),
    width: size.width,
    height: size.height,
    preview: tools.previewUrl(blob),
  };
}

/** Every usable photo, in order; a file that fails a step is left out. */
export async function preparePhotos(
  files: readonly File[],
  tools: PhotoTools,
  unixSeconds: number,
): Promise<PreparedPhoto[]> {
  const prepared: PreparedPhoto[] = [];
  for (const [index, file] of pickPhotos(files).entries()) {
    try {
      prepared.push(await preparePhoto(file, index, tools, unixSeconds));
    } catch (error) {
      console.warn("[OpenChat] a photo was left out of the send:", error);
    }
  }
  return prepared;
}

export interface PlaceholderFields {
  id: string;
  roomId: string;
  senderId: string;
  createdAt: string;
}

/** The local item that stands for the send until the server has stored it. */
export function photoPlaceholder(fields: PlaceholderFields, photos: readonly PreparedPhoto[]): OpenChatMessage {
  return {
    id: fields.id,
    channel_id: fields.roomId,
    sender_id: fields.senderId,
    sender: null,
    type: photos.length > 1 ? "album" : "image",
    content: "",
    metadata: null,
    attachments: photos.map((photo, index) => ({
      id: `pending_att_${index}`,
      type: "image",
      mime_type: photo.blob.type,
      original_url: "",
      thumbnail_url: "",
      filename: photo.fileName,
      size: photo.blob.size,
      width: photo.width,
      height: photo.height,
    })),
    reactions: [],
    reply_to: null,
    created_at: fields.createdAt,
    pending: { previews: photos.map((photo) => photo.preview), progress: 0 },
  };
}

/**
 * Uploads the photos in order; `onProgress` gets the share done after each.
 * The first failure rejects, and nothing after it goes up.
 */
export async function uploadPhotos(
  photos: readonly PreparedPhoto[],
  upload: (blob: Blob, fileName: string) => Promise<OpenChatUpload>,
  onProgress: (share: number) => void,
): Promise<OpenChatOutgoingFile[]> {
  const files: OpenChatOutgoingFile[] = [];
  for (const photo of photos) {
    const answer = await upload(photo.blob, photo.fileName);
    files.push({
      url: answer.path,
      file_name: photo.fileName,
      file_size: photo.blob.size,
      width: answer.width ?? photo.width,
      height: answer.height ?? photo.height,
    });
    onProgress(files.length / photos.length);
  }
  return files;
}
