// The box a photo or video being sent is shown in, and the small pictures
// of its pending card. Measuring gives up after 1.5 s so that a card never
// waits on a slow decode.
import type { Size } from "./uploadFile";

const VIDEO_WIDTH = 320;
const IMAGE_WIDTH = 280;
const MAX_HEIGHT = 300;
const MEASURE_TIMEOUT_MS = 1500;
const PREVIEW_LONG_SIDE = 480;

/** The box for a natural size (null when it could not be read). */
export function previewBox(natural: Size | null, isVideo: boolean): Size {
  const widthLimit = isVideo ? VIDEO_WIDTH : IMAGE_WIDTH;
  if (natural === null || natural.width <= 0 || natural.height <= 0) {
    return isVideo ? { width: 320, height: 180 } : { width: 280, height: 300 };
  }
  const scale = Math.min(widthLimit / natural.width, MAX_HEIGHT / natural.height, 1);
  return { width: Math.round(natural.width * scale), height: Math.round(natural.height * scale) };
}

function naturalSize(url: string, isVideo: boolean): Promise<Size | null> {
  return new Promise((resolve) => {
    if (isVideo) {
      const video = document.createElement("video");
      video.preload = "metadata";
      video.muted = true;
      video.onloadedmetadata = () => resolve({ width: video.videoWidth, height: video.videoHeight });
      video.onerror = () => resolve(null);
      video.src = url;
    } else {
      const image = new Image();
      image.onload = () => resolve({ width: image.naturalWidth, height: image.naturalHeight });
      image.onerror = () => resolve(null);
      image.src = url;
    }
  });
}

/** `previewBoxSize`: the box of a file or URL; the fallback when nothing answers in time. */
export async function previewBoxSize(source: Blob | string, isVideo: boolean): Promise<Size> {
  const url = typeof source === "string" ? source : URL.createObjectURL(source);
  let timer: ReturnType<typeof setTimeout> | undefined;
  try {
    const timeout = new Promise<null>((resolve) => (timer = setTimeout(() => resolve(null), MEASURE_TIMEOUT_MS)));
    return previewBox(await Promise.race([naturalSize(url, isVideo), timeout]), isVideo);
  } finally {
    clearTimeout(timer);
    if (typeof source !== "string") URL.revokeObjectURL(url);
  }
}

/** `imagePreviewDataUrl`: a JPEG of at most 480 px on its long side, or null when it cannot be decoded. */
export async function imagePreviewDataUrl(file: Blob): Promise<string | null> {
  // Decoding HEIC ends the web process here; such a photo has no preview.
  if (/^image\/hei[cf]$/i.test(file.type)) return null;
  let bitmap: ImageBitmap;
  try {
    bitmap = await createImageBitmap(file);
  } catch {
    return null;
  }
  try {
    const scale = Math.min(1, PREVIEW_LONG_SIDE / Math.max(bitmap.width, bitmap.height, 1));
    const canvas = document.createElement("canvas");
    canvas.width = Math.max(1, Math.round(bitmap.width * scale));
    canvas.height = Math.max(1, Math.round(bitmap.height * scale));
    const context = canvas.getContext("2d");
    if (context === null) return null;
    context.drawImage(bitmap, 0, 0, canvas.width, canvas.height);
    return canvas.toDataURL("image/jpeg", 0.8);
  } finally {
    bitmap.close();
  }
}

/** `blobToDataUrl`. */
export function blobToDataUrl(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () =>
      typeof reader.result === "string" ? resolve(reader.result) : reject(new Error("no data URL"));
    reader.onerror = () => reject(reader.error ?? new Error("unreadable blob"));
    reader.readAsDataURL(blob);
  });
}
