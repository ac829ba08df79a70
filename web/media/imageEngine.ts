// The web engine's part of photo preparation: decoding a file (the engine
// applies the Exif orientation, so the pixels come out upright) and encoding
// a scaled copy as JPEG.

export interface DecodedImage {
  image: HTMLImageElement;
  width: number;
  height: number;
  /** Releases the object URL the image was decoded from. */
  release(): void;
}

/** The decoded photo, or null when the engine cannot decode it (HEIC here). */
export async function decodeImage(file: Blob): Promise<DecodedImage | null> {
  const url = URL.createObjectURL(file);
  const release = () => URL.revokeObjectURL(url);
  try {
    const image = new Image();
    image.src = url;
    await image.decode();
    return { image, width: image.naturalWidth, height: image.naturalHeight, release };
  } catch {
    release();
    return null;
  }
}

function dataUrlToBlob(url: string): Blob | null {
  const comma = url.indexOf(",");
  if (!url.startsWith("data:image/jpeg;base64,") || comma < 0) return null;
  const text = atob(url.slice(comma + 1));
  const bytes = Uint8Array.from(text, (c) => c.charCodeAt(0));
  return new Blob([bytes], { type: "image/jpeg" });
}

/** The image drawn at `width` x `height` and encoded as JPEG at `quality`, or null. */
export async function encodeJpeg(
  decoded: DecodedImage,
  width: number,
  height: number,
  quality: number,
): Promise<Blob | null> {
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext("2d");
  if (context === null) return null;
  context.imageSmoothingEnabled = true;
  context.imageSmoothingQuality = "high";
  context.drawImage(decoded.image, 0, 0, width, height);
  const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, "image/jpeg", quality));
  return blob ?? dataUrlToBlob(canvas.toDataURL("image/jpeg", quality));
}
