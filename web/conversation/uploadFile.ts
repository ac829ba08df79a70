// One file's way to storage: prepared when it is a photo or video and the
// preparation is there, then sent by the pre-signed form (prepared
// pictures) or the direct upload (everything else), with a thumbnail for a
// video. A file with a local path is read from disk part by part.
import {
  directUpload,
  presignedUpload,
  type DirectUploadOptions,
  type PresignTexts,
  type UploadSource,
  type UploadWaiter,
} from "../server/storage";
import { kindOf, thumbnailNameOf, withJpgExtension, type FileItem, type UploadedFile } from "./uploadRules";

export interface Size {
  width: number;
  height: number;
}

/**
 * The photo and video preparation, where it is available; each step that is
 * missing leaves the file as picked.
 */
export interface UploadPreparation {
  stripImageLocation?(file: Blob): Promise<Blob>;
  /** A smaller picture (longest side `maxSide`, or only converted when `onlyHeic`), or null. */
  downscaleImage?(file: Blob, options: { maxSide: number | null; onlyHeic: boolean }): Promise<Blob | null>;
  /** A smaller MP4 with its size, or null; progress 0..1. */
  downscaleVideo?(
    source: UploadSource,
    onProgress: (fraction: number) => void,
  ): Promise<{ source: UploadSource; path?: string; name: string; width: number; height: number } | null>;
  /** The first frame of a video and its size, or null. */
  captureVideoThumbnail?(source: UploadSource): Promise<{ image: Blob | null; width: number; height: number } | null>;
  /** A picture's pixel size, or null when it cannot be decoded. */
  imageSize?(file: Blob): Promise<Size | null>;
  /** Removes a temporary file the video preparation wrote. */
  removeTemporary?(path: string): Promise<void>;
}

/** The two upload roads, replaceable in tests. */
export interface UploadRoads {
  direct: typeof directUpload;
  presigned: typeof presignedUpload;
}

export interface UploadContext {
  channelId: string;
  /** The session-expired text. */
  authExpiredText: string;
  prepare?: UploadPreparation;
  roads?: UploadRoads;
  /** Test seam: waits between attempts. */
  sleep?: (ms: number) => Promise<void>;
}

export interface UploadFileOptions {
  videoThumbnail?: { image: Blob | null; width: number; height: number } | null;
  onProgress?: (fraction: number) => void;
  onMultipart?: DirectUploadOptions["onMultipart"];
  signal?: AbortSignal;
  gate?: UploadWaiter;
}

const DEFAULT_ROADS: UploadRoads = { direct: directUpload, presigned: presignedUpload };
const THUMBNAIL_WAITS_MS = [500, 1000];
const OCTET_STREAM = "application/octet-stream";
const HEIC = /^image\/hei[cf]$/;

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

function presignTexts(authExpired: string): PresignTexts {
  return {
    presignFailed: (status, body) => `presign failed: ${status} ${body}`.trim(),
    authExpired,
    uploadFailed: (status, body) => `Upload failed: ${status} ${body}`.trim(),
  };
}

function sourceOf(item: FileItem): UploadSource {
  if (item.path !== undefined && item.path !== "") return { path: item.path, size: item.size, type: item.type };
  if (item.file !== undefined) return item.file;
  throw new Error(`${item.name}: neither a path nor its bytes`);
}

/** `uploadViaPresign`: one form PUT; no progress, no pause, no abort. */
export async function uploadViaPresign(
  context: UploadContext,
  blob: UploadSource,
  filename: string,
): Promise<{ path: string; mimeType: string; width?: number; height?: number }> {
  const roads = context.roads ?? DEFAULT_ROADS;
  const stored = await roads.presigned(
    blob,
    filename,
    { channelId: context.channelId },
    presignTexts(context.authExpiredText),
  );
  const result: { path: string; mimeType: string; width?: number; height?: number } = {
    path: stored.path,
    mimeType: blob.type === "" ? OCTET_STREAM : blob.type,
  };
  if (stored.width !== undefined) result.width = stored.width;
  if (stored.height !== undefined) result.height = stored.height;
  return result;
}

/** `uploadDirect`: the chat's direct upload, pausable and abortable. */
export function uploadDirect(
  context: UploadContext,
  source: UploadSource,
  name: string,
  options: UploadFileOptions = {},
): Promise<{ path: string; mimeType: string }> {
  const roads = context.roads ?? DEFAULT_ROADS;
  const direct: DirectUploadOptions = {
    filename: name,
    channelId: context.channelId,
    authExpiredText: context.authExpiredText,
  };
  if (options.onProgress !== undefined) direct.onProgress = options.onProgress;
  if (options.onMultipart !== undefined) direct.onMultipart = options.onMultipart;
  if (options.signal !== undefined) direct.signal = options.signal;
  if (options.gate !== undefined) direct.gate = options.gate;
  if (context.sleep !== undefined) direct.sleep = context.sleep;
  return roads.direct(source, direct);
}

/** The picture that goes up for an image item, or null to send the picked bytes as they are. */
async function preparedPicture(item: FileItem, prepare: UploadPreparation): Promise<Blob | null> {
  const picked = item.file;
  if (picked === undefined) return null;
  if (item.asFile === true) return prepare.stripImageLocation === undefined ? null : prepare.stripImageLocation(picked);
  if (item.sendOriginal === true) {
    if (!HEIC.test(item.type) || prepare.downscaleImage === undefined) return null;
    return prepare.downscaleImage(picked, { maxSide: null, onlyHeic: true });
  }
  const smaller =
    prepare.downscaleImage === undefined
      ? null
      : await prepare.downscaleImage(picked, { maxSide: 2560, onlyHeic: false });
  if (smaller !== null) return smaller;
  return prepare.stripImageLocation === undefined ? null : prepare.stripImageLocation(picked);
}

async function uploadThumbnail(context: UploadContext, image: Blob, videoName: string): Promise<string | undefined> {
  const sleep = context.sleep ?? wait;
  for (let attempt = 1; ; attempt += 1) {
    try {
      return (await uploadViaPresign(context, image, thumbnailNameOf(videoName))).path;
    } catch (error) {
      const pause = THUMBNAIL_WAITS_MS[attempt - 1];
      if (pause === undefined) {
        console.error("[Upload] the video's thumbnail could not be uploaded:", error);
        return undefined;
      }
      await sleep(pause);
    }
  }
}

async function uploadImage(context: UploadContext, item: FileItem, prepare: UploadPreparation): Promise<UploadedFile> {
  const prepared = await preparedPicture(item, prepare);
  // Pictures are prepared in memory; one already read is not read again.
  const picture: UploadSource = prepared ?? item.file ?? sourceOf(item);
  const changedToJpeg = prepared !== null && prepared !== item.file && prepared.type === "image/jpeg";
  const filename = changedToJpeg ? withJpgExtension(item.name) : item.name;
  const stored = await uploadViaPresign(context, picture, filename);
  const decoded = picture instanceof Blob && prepare.imageSize !== undefined ? await prepare.imageSize(picture) : null;
  const size = decoded ?? { width: stored.width ?? 0, height: stored.height ?? 0 };
  return {
    file_path: stored.path,
    filename,
    size: picture.size,
    mime_type: stored.mimeType === "" ? item.type || OCTET_STREAM : stored.mimeType,
    width: size.width,
    height: size.height,
  };
}

async function uploadOther(
  context: UploadContext,
  item: FileItem,
  prepare: UploadPreparation,
  options: UploadFileOptions,
): Promise<UploadedFile> {
  const video = kindOf(item.type) === "video";
  const onProgress = options.onProgress ?? (() => {});
  const downscaled =
    video && item.asFile !== true && item.sendOriginal !== true && prepare.downscaleVideo !== undefined
      ? await prepare.downscaleVideo(sourceOf(item), (p) => onProgress(0.5 * p))
      : null;
  const source: UploadSource = downscaled !== null ? downscaled.source : sourceOf(item);
  const name = downscaled?.name ?? item.name;
  let uploaded: { path: string; mimeType: string };
  try {
    uploaded = await uploadDirect(context, source, name, {
      ...options,
      onProgress: downscaled !== null ? (p) => onProgress(0.5 + 0.5 * p) : onProgress,
    });
  } finally {
    if (downscaled?.path !== undefined && prepare.removeTemporary !== undefined) {
      await prepare.removeTemporary(downscaled.path).catch(() => {});
    }
  }
  const result: UploadedFile = {
    file_path: uploaded.path,
    filename: name,
    size: source.size,
    mime_type: uploaded.mimeType || item.type || OCTET_STREAM,
  };
  if (!video) return result;

  const capture =
    options.videoThumbnail !== undefined
      ? options.videoThumbnail
      : prepare.captureVideoThumbnail === undefined
        ? null
        : await prepare.captureVideoThumbnail(sourceOf(item)).catch(() => null);
  const size = downscaled ?? capture;
  if (size !== null) {
    result.width = size.width;
    result.height = size.height;
  }
  if (capture?.image != null) {
    const thumbnail = await uploadThumbnail(context, capture.image, name);
    if (thumbnail !== undefined) result.thumbnail_url = thumbnail;
  } else if (prepare.captureVideoThumbnail !== undefined || options.videoThumbnail !== undefined) {
    console.error(`[Upload] no thumbnail for ${name}; it goes without one`);
  }
  return result;
}

/** `uploadFile`: prepares and uploads one file; the result names it in the message. */
export function uploadFile(
  context: UploadContext,
  item: FileItem,
  options: UploadFileOptions = {},
): Promise<UploadedFile> {
  const prepare = context.prepare ?? {};
  if (kindOf(item.type) === "image") return uploadImage(context, item, prepare);
  return uploadOther(context, item, prepare, options);
}
