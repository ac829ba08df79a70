// The camera's current picture as a JPEG file, at the size the camera
// delivers.
const FALLBACK_SIZE = { width: 640, height: 480 };
const JPEG_QUALITY = 0.9;

/** Draws the video's current frame and encodes it; rejects when the engine gives no picture. */
export function photoOfVideo(video: HTMLVideoElement, now: number): Promise<File> {
  const canvas = document.createElement("canvas");
  canvas.width = video.videoWidth || FALLBACK_SIZE.width;
  canvas.height = video.videoHeight || FALLBACK_SIZE.height;
  const context = canvas.getContext("2d");
  if (context === null) return Promise.reject(new Error("no 2D canvas for the photo"));
  context.drawImage(video, 0, 0, canvas.width, canvas.height);
  return new Promise((resolve, reject) => {
    canvas.toBlob(
      (blob) => {
        if (blob === null) reject(new Error("the photo could not be encoded"));
        else resolve(new File([blob], `camera-${now}.jpg`, { type: "image/jpeg" }));
      },
      "image/jpeg",
      JPEG_QUALITY,
    );
  });
}
