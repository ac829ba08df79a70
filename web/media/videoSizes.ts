// The numbers of a video re-encoding: when to scale, to what even size, and
// the names of what it writes.

export const DOWNSCALE_SHORT_SIDE = 720;
export const DOWNSCALE_VIDEO_BITRATE = 2_500_000;
export const DOWNSCALE_AUDIO_BITRATE = 128_000;

/** The folder of converted videos, directly in the application cache. */
export const VIDEO_OUT_FOLDER = "video_out";

export interface TargetSize {
  width: number;
  height: number;
  /** False: the video keeps its size and is only carried into a new MP4. */
  scaled: boolean;
}

/** The nearest even number, at least 2 (H.264 wants even sides). */
export function evenSide(value: number): number {
  return Math.max(2, 2 * Math.round(value / 2));
}

/** The size a video of this display size is converted to. */
export function downscaledSize(width: number, height: number): TargetSize {
  const shortSide = Math.min(width, height);
  if (!(shortSide > DOWNSCALE_SHORT_SIDE)) return { width, height, scaled: false };
  const factor = DOWNSCALE_SHORT_SIDE / shortSide;
  return { width: evenSide(width * factor), height: evenSide(height * factor), scaled: true };
}

/** The upload name of a converted video: its last extension becomes ".mp4". */
export function convertedName(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot > 0 ? `${name.slice(0, dot)}.mp4` : `${name}.mp4`;
}

const BASE36 = "0123456789abcdefghijklmnopqrstuvwxyz";

/** "<milliseconds>_<six base-36 characters>.mp4": unique enough for one cache folder. */
export function outputFileName(now: number = Date.now(), random: () => number = Math.random): string {
  let suffix = "";
  for (let i = 0; i < 6; i += 1) suffix += BASE36[Math.floor(random() * 36) % 36];
  return `${now}_${suffix}.mp4`;
}

/**
 * Whether a finished conversion is the file to upload: a scaled one only
 * when it came out smaller than the source; one that only changed the
 * container always.
 */
export function keepsConversion(scaled: boolean, outputSize: number, sourceSize: number): boolean {
  return !scaled || outputSize < sourceSize;
}
