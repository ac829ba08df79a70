// Videos before upload: a poster frame that is not black, and a re-encoding
// to 720 px on the short side streamed from and to disk.
import type { UploadSource } from "../server/storage";

export const DOWNSCALE_SHORT_SIDE = 720;

export interface VideoThumbnail {
  blob: Blob | null;
  /** The video's own size, 0 when unknown. */
  width: number;
  height: number;
}

export interface DownscaledVideo {
  path: string;
  size: number;
  name: string;
  width: number;
  height: number;
}

/** A source to convert: a native path or an in-memory file, and its name. */
export interface VideoSource {
  path?: string;
  file?: Blob;
  name: string;
}

/** Never throws. `source` is a file, a blob or a URL. */
export function captureVideoThumbnail(source: Blob | string): Promise<VideoThumbnail> {
  void source;
  return Promise.resolve({ blob: null, width: 0, height: 0 });
}

export function canDownscaleVideo(): Promise<boolean> {
  return Promise.resolve(false);
}

/** The converted file, or null: upload the source. Never throws. */
export function downscaleVideo(
  source: VideoSource,
  onProgress: (ratio: number) => void,
): Promise<DownscaledVideo | null> {
  void source;
  void onProgress;
  return Promise.resolve(null);
}

/** What the upload pipeline hands over, as a video source. */
export function videoSourceOf(source: UploadSource, name: string): VideoSource {
  return source instanceof Blob ? { file: source, name } : { path: source.path, name };
}
