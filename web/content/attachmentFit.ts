// The box a picture or video still is drawn in: its own size scaled down to
// fit the limits, never enlarged.

export interface Box {
  width: number;
  height: number;
}

/** Null when the size is unknown: the stylesheet's limits apply then. */
export function fitAttachmentBox(
  width: number | undefined,
  height: number | undefined,
  maxWidth: number,
  maxHeight: number,
): Box | null {
  if (width === undefined || height === undefined || !(width > 0) || !(height > 0)) return null;
  const scale = Math.min(maxWidth / width, maxHeight / height, 1);
  return { width: Math.round(width * scale), height: Math.round(height * scale) };
}
