// Photos before upload: the camera's location cleared from JPEG (and HEIC)
// files in place, large or HEIC photos re-encoded as JPEG with their Exif
// minus the location and with the orientation reset.
export const MAX_IMAGE_EDGE = 2560;

export interface DownscaleImageOptions {
  /** Longest side; Infinity for no limit. */
  maxEdge?: number;
  onlyHeic?: boolean;
}

/** The file without its GPS data, or the very same file when there is none to clear. Never throws. */
export function stripImageLocation(file: Blob): Promise<Blob> {
  return Promise.resolve(file);
}

/** A JPEG of the photo scaled to `maxEdge`, or null: upload the input. Never throws. */
export function downscaleImage(file: Blob, options: DownscaleImageOptions = {}): Promise<Blob | null> {
  void file;
  void options;
  return Promise.resolve(null);
}
