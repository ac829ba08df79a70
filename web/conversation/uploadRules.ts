// The pure rules of sending files: what a file item is, its size limits,
// how picked files split into messages, a message's type, the progress
// figure and how sizes are written.
import type { OutgoingFile } from "../server/records";

export const MAX_IMAGE_BYTES = 52_428_800;
export const MAX_VIDEO_BYTES = 1_073_741_824;
export const MAX_FILE_BYTES = 1_073_741_824;

/** One file to send. */
export interface FileItem {
  /** The bytes in memory, when picked that way or read. */
  file?: Blob;
  /** The local path, when known. */
  path?: string;
  name: string;
  size: number;
  type: string;
  /** From the system file chooser: sent as a file, never prepared as a photo or video. */
  asFile?: boolean;
  sendOriginal?: boolean;
}

export type FileKind = "image" | "video" | "file";

export function kindOf(type: string): FileKind {
  if (type.startsWith("image/")) return "image";
  if (type.startsWith("video/")) return "video";
  return "file";
}

export function isMedia(item: Pick<FileItem, "type">): boolean {
  return kindOf(item.type) !== "file";
}

const LIMITS: Readonly<Record<FileKind, number>> = {
  image: MAX_IMAGE_BYTES,
  video: MAX_VIDEO_BYTES,
  file: MAX_FILE_BYTES,
};

export function sizeLimitOf(type: string): number {
  return LIMITS[kindOf(type)];
}

/** The kind of the first file over its limit, or null when all fit. */
export function firstOverLimit(files: readonly Pick<FileItem, "size" | "type">[]): FileKind | null {
  const over = files.find((file) => file.size > sizeLimitOf(file.type));
  return over === undefined ? null : kindOf(over.type);
}

export const TOO_LARGE_ALERT: Readonly<Record<FileKind, string>> = {
  image: "chatArea.imageTooLarge",
  video: "chatArea.videoTooLarge",
  file: "chatArea.fileTooLarge",
};

/** Bytes as "512 B", "3 KB", "1.5 MB" or "2.25 GB" (steps of 1,024). */
export function formatByteSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1024 ** 2) return `${Math.floor(bytes / 1024)} KB`;
  if (bytes < 1024 ** 3) return `${(bytes / 1024 ** 2).toFixed(1)} MB`;
  return `${(bytes / 1024 ** 3).toFixed(2)} GB`;
}

/** All images together first, then each video alone, then each other file alone, each in the given order. */
export function groupFilesForSending<T extends Pick<FileItem, "type">>(files: readonly T[]): T[][] {
  const images = files.filter((file) => kindOf(file.type) === "image");
  const videos = files.filter((file) => kindOf(file.type) === "video");
  const others = files.filter((file) => kindOf(file.type) === "file");
  return [...(images.length > 0 ? [images] : []), ...videos.map((v) => [v]), ...others.map((o) => [o])];
}

export type FileMessageType = "album" | "image" | "video" | "file";

export function messageTypeOf(files: readonly Pick<FileItem, "type">[]): FileMessageType {
  const kind = kindOf(files[0]?.type ?? "");
  if (kind === "image") return files.length > 1 ? "album" : "image";
  return kind;
}

export interface SendBatch<T> {
  files: T[];
  caption?: string;
  replyToId?: string;
}

/** How the dialog's files go out: the caption sent alone (when no batch can carry it), then the batches. */
export interface AttachmentPlan<T> {
  captionAlone: string | null;
  batches: SendBatch<T>[];
}

export function planAttachments<T extends Pick<FileItem, "type">>(
  items: readonly T[],
  caption: string,
  replyToId: string | null,
): AttachmentPlan<T> {
  const groups = groupFilesForSending(items);
  const carrier = caption === "" ? -1 : groups.findIndex((group) => isMedia(group[0] ?? { type: "" }));
  const batches = groups.map((files, index) => {
    const batch: SendBatch<T> = { files };
    if (index === carrier) batch.caption = caption;
    if (index === 0 && replyToId !== null) batch.replyToId = replyToId;
    return batch;
  });
  return { captionAlone: caption !== "" && carrier === -1 ? caption : null, batches };
}

/**
 * The progress of a message's uploads, which run in parallel: a single file
 * reports 0.9 of its own progress; several report the share of finished
 * files times 0.9. Files finish in any order, and the figure never drops.
 */
export class UploadProgress {
  private finished = 0;
  private shown = 0;

  constructor(private readonly count: number) {}

  /** A single file's own progress (0..1); ignored with several files. */
  fileProgress(fraction: number): number {
    if (this.count === 1) this.raise(0.9 * Math.min(Math.max(fraction, 0), 1));
    return this.shown;
  }

  fileFinished(): number {
    this.finished = Math.min(this.finished + 1, this.count);
    this.raise((this.finished / this.count) * 0.9);
    return this.shown;
  }

  get value(): number {
    return this.shown;
  }

  private raise(value: number): void {
    if (value > this.shown) this.shown = value;
  }
}

/** The uploaded file result. */
export interface UploadedFile {
  file_path: string;
  filename: string;
  size: number;
  mime_type: string;
  width?: number;
  height?: number;
  thumbnail_url?: string;
}

export function outgoingFile(file: UploadedFile): OutgoingFile {
  const out: OutgoingFile = {
    url: file.file_path,
    file_name: file.filename,
    width: file.width ?? 0,
    height: file.height ?? 0,
    file_size: file.size,
  };
  if (file.thumbnail_url !== undefined && file.thumbnail_url !== "") out.thumbnail_url = file.thumbnail_url;
  return out;
}

/** The name with its extension replaced by ".jpg" (or added, without one). */
export function withJpgExtension(name: string): string {
  const dot = name.lastIndexOf(".");
  return `${dot > 0 ? name.slice(0, dot) : name}.jpg`;
}

/** A video's thumbnail name: its name without the extension, then "_thumb.jpg". */
export function thumbnailNameOf(name: string): string {
  const dot = name.lastIndexOf(".");
  return `${dot > 0 ? name.slice(0, dot) : name}_thumb.jpg`;
}
