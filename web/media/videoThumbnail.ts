// A video's poster frame: the video plays silently in an element that is
// never shown, seeks to a few points and keeps the first frame that is not
// too dark (or the brightest one tried), encoded as a small JPEG.
import {
  DARKNESS_THRESHOLD,
  THUMBNAIL_FALLBACK_QUALITY,
  THUMBNAIL_QUALITY,
  THUMBNAIL_TIMEOUT_MS,
  darknessScore,
  thumbnailSeekPoints,
  thumbnailSize,
} from "./thumbnailRules";

export interface VideoThumbnail {
  blob: Blob | null;
  /** The video's own size, 0 when unknown. */
  width: number;
  height: number;
}

interface Frame {
  canvas: HTMLCanvasElement;
  width: number;
  height: number;
  time: number;
  score: number;
}

const TAG = "[Upload] thumbnail:";

function nextFrames(count: number): Promise<void> {
  return new Promise((resolve) => {
    const step = (left: number) => {
      if (left === 0) resolve();
      else requestAnimationFrame(() => step(left - 1));
    };
    step(count);
  });
}

function scoreOf(context: CanvasRenderingContext2D, width: number, height: number): number {
  try {
    return darknessScore(context.getImageData(0, 0, width, height).data, width, height);
  } catch {
    // Pixels that cannot be read (a tainted canvas) count as just bright enough.
    return DARKNESS_THRESHOLD;
  }
}

function canvasBlob(canvas: HTMLCanvasElement, quality: number): Promise<Blob | null> {
  return new Promise((resolve) => {
    try {
      canvas.toBlob((blob) => resolve(blob), "image/jpeg", quality);
    } catch {
      resolve(null);
    }
  });
}

function dataUrlBlob(canvas: HTMLCanvasElement, quality: number): Blob {
  const url = canvas.toDataURL("image/jpeg", quality);
  const comma = url.indexOf(",");
  if (!url.startsWith("data:image/jpeg;base64,") || comma < 0) throw new Error("the canvas gave no JPEG data URL");
  const text = atob(url.slice(comma + 1));
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i += 1) bytes[i] = text.charCodeAt(i);
  return new Blob([bytes], { type: "image/jpeg" });
}

/** The frame drawn at no more than the thumbnail size, as a JPEG; null when no encoder gives one. */
async function encodeFrame(frame: Frame): Promise<Blob | null> {
  const size = thumbnailSize(frame.width, frame.height);
  let canvas = frame.canvas;
  if (size.width !== frame.width || size.height !== frame.height) {
    canvas = document.createElement("canvas");
    canvas.width = size.width;
    canvas.height = size.height;
    const context = canvas.getContext("2d");
    if (context === null) throw new Error("no 2d context for the scaled thumbnail");
    context.drawImage(frame.canvas, 0, 0, size.width, size.height);
  }
  const blob = await canvasBlob(canvas, THUMBNAIL_QUALITY);
  return blob ?? dataUrlBlob(canvas, THUMBNAIL_FALLBACK_QUALITY);
}

/** Never throws. `source` is a file, a blob or a URL. */
export function captureVideoThumbnail(source: Blob | string): Promise<VideoThumbnail> {
  return new Promise<VideoThumbnail>((resolve) => {
    const objectUrl = typeof source === "string" ? null : URL.createObjectURL(source);
    const video = document.createElement("video");
    let delivered = false;
    // Set once a frame is chosen: a late seek or the time-out adds nothing.
    let chosen = false;
    let best: Frame | null = null;
    let points: number[] = [];
    let next = 0;

    const deliver = (result: VideoThumbnail) => {
      if (delivered) return;
      delivered = true;
      clearTimeout(timer);
      video.removeAttribute("src");
      video.load();
      if (objectUrl !== null) URL.revokeObjectURL(objectUrl);
      resolve(result);
    };

    const finish = async (frame: Frame | null) => {
      if (chosen) return;
      chosen = true;
      clearTimeout(timer);
      if (frame === null) {
        deliver({ blob: null, width: video.videoWidth, height: video.videoHeight });
        return;
      }
      console.info(`${TAG} using frame ${frame.width}x${frame.height} at ${frame.time}s, score ${frame.score}`);
      try {
        const blob = await encodeFrame(frame);
        if (blob === null) throw new Error("no JPEG");
        console.info(`${TAG} ${blob.size} bytes`);
        deliver({ blob, width: frame.width, height: frame.height });
      } catch (error) {
        console.error(`${TAG} encode failed:`, error);
        deliver({ blob: null, width: frame.width, height: frame.height });
      }
    };

    const grab = () => {
      const width = video.videoWidth;
      const height = video.videoHeight;
      if (width === 0 || height === 0) {
        deliver({ blob: null, width: 0, height: 0 });
        return;
      }
      const canvas = document.createElement("canvas");
      canvas.width = width;
      canvas.height = height;
      const context = canvas.getContext("2d", { willReadFrequently: true });
      if (context === null) {
        console.error(`${TAG} no 2d context`);
        deliver({ blob: null, width, height });
        return;
      }
      try {
        context.drawImage(video, 0, 0, width, height);
      } catch (error) {
        console.error(`${TAG} drawImage failed:`, error);
        deliver({ blob: null, width, height });
        return;
      }
      const frame: Frame = { canvas, width, height, time: video.currentTime, score: scoreOf(context, width, height) };
      if (best === null || frame.score > best.score) best = frame;
      if (frame.score < DARKNESS_THRESHOLD && next < points.length) {
        console.warn(
          `${TAG} frame at ${frame.time}s too dark (score ${frame.score.toFixed(1)}), trying the next point`,
        );
        video.currentTime = points[next++] ?? 0;
        return;
      }
      void finish(best ?? frame);
    };

    video.addEventListener("error", () => {
      console.error(`${TAG} video load failed`);
      deliver({ blob: null, width: 0, height: 0 });
    });
    video.addEventListener(
      "loadeddata",
      () => {
        points = thumbnailSeekPoints(video.duration);
        next = 1;
        video.currentTime = points[0] ?? 0;
      },
      { once: true },
    );
    video.addEventListener("seeked", () => {
      if (!chosen)
        void nextFrames(2).then(() => {
          if (!chosen) grab();
        });
    });

    const timer = setTimeout(() => {
      console.warn(`${TAG} timed out waiting for frame`);
      void finish(best);
    }, THUMBNAIL_TIMEOUT_MS);

    video.preload = "auto";
    video.muted = true;
    video.playsInline = true;
    if (typeof source === "string" && !source.startsWith("blob:")) video.crossOrigin = "anonymous";
    video.src = typeof source === "string" ? source : (objectUrl ?? "");
  });
}
