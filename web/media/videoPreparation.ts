// Videos before upload: a poster frame that is not black, and a re-encoding
// to 720 px on the short side streamed from and to disk.
import {
  ALL_FORMATS,
  BlobSource,
  Conversion,
  CustomSource,
  Input,
  Mp4OutputFormat,
  Output,
  Quality,
  canEncodeAudio,
  canEncodeVideo,
  type ConversionAudioOptions,
  type ConversionVideoOptions,
  type Source,
} from "mediabunny";

import type { UploadSource } from "../server/storage";
import { open, remove, mkdir, stat, type FileHandle } from "../shell/fs";
import { appCacheDir, join } from "../shell/path";
import { trackRuleRefusal } from "./trackRule";
import {
  DOWNSCALE_AUDIO_BITRATE,
  DOWNSCALE_VIDEO_BITRATE,
  VIDEO_OUT_FOLDER,
  convertedName,
  downscaledSize,
  keepsConversion,
  outputFileName,
} from "./videoSizes";
import { fileSourceOptions, fileTarget } from "./videoStreams";
import { registerWebKitAvcEncoder } from "./webkitAvcEncoder";

export { DOWNSCALE_SHORT_SIDE, DOWNSCALE_AUDIO_BITRATE, DOWNSCALE_VIDEO_BITRATE } from "./videoSizes";
export { captureVideoThumbnail, type VideoThumbnail } from "./videoThumbnail";
export { IS_WEBKIT_ENGINE, WebKitAvcEncoder } from "./webkitAvcEncoder";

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

const TAG = "[downscaleVideo]";

registerWebKitAvcEncoder();

let mediaEnginePrimed = false;

// WebKit's web process dies when WebCodecs is used before any media element
// exists; asking an element once beforehand is enough.
function primeMediaEngine(): void {
  if (mediaEnginePrimed || typeof document === "undefined") return;
  mediaEnginePrimed = true;
  document.createElement("video").canPlayType("video/mp4");
}

export async function canDownscaleVideo(): Promise<boolean> {
  if (typeof VideoEncoder === "undefined") return false;
  try {
    primeMediaEngine();
    return await canEncodeVideo("avc", {
      width: 1280,
      height: 720,
      quality: new Quality({ bitrate: DOWNSCALE_VIDEO_BITRATE }),
    });
  } catch {
    return false;
  }
}

async function canEncodeAac(): Promise<boolean> {
  try {
    return await canEncodeAudio("aac", { quality: new Quality({ bitrate: DOWNSCALE_AUDIO_BITRATE }) });
  } catch {
    return false;
  }
}

/** Everything one conversion opened, released whatever happens. */
class ConversionResources {
  inputFile: FileHandle | null = null;
  outputFile: FileHandle | null = null;
  input: Input | null = null;
  outputPath: string | null = null;
  succeeded = false;

  async closeFiles(): Promise<void> {
    const files = [this.inputFile, this.outputFile];
    this.inputFile = null;
    this.outputFile = null;
    for (const file of files) await file?.close().catch(() => {});
  }

  async release(): Promise<void> {
    await this.closeFiles();
    try {
      this.input?.dispose();
    } catch {
      // Already released.
    }
    this.input = null;
    if (!this.succeeded && this.outputPath !== null) await remove(this.outputPath).catch(() => {});
  }
}

async function openSource(source: VideoSource, held: ConversionResources): Promise<{ source: Source; size: number }> {
  if (source.path !== undefined && source.path !== "") {
    held.inputFile = await open(source.path, { read: true });
    const size = (await stat(source.path)).size;
    return { source: new CustomSource(fileSourceOptions(held.inputFile, size)), size };
  }
  if (source.file !== undefined) return { source: new BlobSource(source.file), size: source.file.size };
  throw new Error(`${source.name}: neither a path nor its bytes`);
}

async function openOutput(held: ConversionResources): Promise<Output> {
  const folder = await join(await appCacheDir(), VIDEO_OUT_FOLDER);
  await mkdir(folder, { recursive: true });
  const path = await join(folder, outputFileName());
  held.outputPath = path;
  held.outputFile = await open(path, { write: true, create: true, truncate: true });
  return new Output({ format: new Mp4OutputFormat({ fastStart: false }), target: fileTarget(held.outputFile) });
}

async function convert(
  source: VideoSource,
  onProgress: (ratio: number) => void,
  held: ConversionResources,
): Promise<DownscaledVideo | null> {
  const opened = await openSource(source, held);
  const input = new Input({ formats: ALL_FORMATS, source: opened.source });
  held.input = input;
  const output = await openOutput(held);

  const video = await input.getPrimaryVideoTrack();
  if (video === null) {
    console.warn(`${TAG} ${source.name} has no video track`);
    return null;
  }
  const audio = await input.getPrimaryAudioTrack();
  const displayWidth = await video.getDisplayWidth();
  const displayHeight = await video.getDisplayHeight();
  const target = downscaledSize(displayWidth, displayHeight);
  const aac = target.scaled && (await canEncodeAac());

  const videoOptions: ConversionVideoOptions | undefined = target.scaled
    ? {
        width: target.width,
        height: target.height,
        fit: "contain",
        codec: "avc",
        quality: new Quality({ bitrate: DOWNSCALE_VIDEO_BITRATE }),
      }
    : undefined;
  const audioOptions: ConversionAudioOptions | undefined = aac
    ? { codec: "aac", quality: new Quality({ bitrate: DOWNSCALE_AUDIO_BITRATE }) }
    : undefined;
  const conversion = await Conversion.init({
    input,
    output,
    tracks: "primary",
    tags: {},
    showWarnings: false,
    ...(videoOptions === undefined ? {} : { video: videoOptions }),
    ...(audioOptions === undefined ? {} : { audio: audioOptions }),
  });

  const refusal = trackRuleRefusal(conversion, video, audio);
  if (refusal !== null) {
    console.warn(`${TAG} ${refusal}`, conversion.discardedTracks);
    return null;
  }

  conversion.onProgress = (progress) => onProgress(progress);
  await conversion.execute();
  await held.closeFiles();

  const outputPath = held.outputPath;
  if (outputPath === null) return null;
  const size = (await stat(outputPath)).size;
  if (!keepsConversion(target.scaled, size, opened.size)) {
    console.info(`${TAG} the converted file (${size} B) is not smaller than the source (${opened.size} B)`);
    return null;
  }
  held.succeeded = true;
  return { path: outputPath, size, name: convertedName(source.name), width: target.width, height: target.height };
}

/** The converted file, or null: upload the source. Never throws. */
export async function downscaleVideo(
  source: VideoSource,
  onProgress: (ratio: number) => void,
): Promise<DownscaledVideo | null> {
  if (!(await canDownscaleVideo())) return null;
  const held = new ConversionResources();
  try {
    return await convert(source, onProgress, held);
  } catch (error) {
    console.error(`${TAG} failed → 원본 전송`, error);
    return null;
  } finally {
    await held.release();
  }
}

/** Removes a converted file once its upload is over. */
export function removeConvertedVideo(path: string): Promise<void> {
  return remove(path);
}

/** What the upload pipeline hands over, as a video source. */
export function videoSourceOf(source: UploadSource, name: string): VideoSource {
  return source instanceof Blob ? { file: source, name } : { path: source.path, name };
}
