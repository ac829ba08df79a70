// The photo and video preparation as the upload pipeline takes it.
import type { UploadSource } from "../server/storage";
import type { UploadPreparation } from "../conversation";
import { localFileUrl } from "../shell/localFile";
import { downscaleImage, imageSize, stripImageLocation } from "./imagePreparation";
import { captureVideoThumbnail } from "./videoThumbnail";

// The video converter (and the codec library under it) loads with the
// first video that needs it, not with the window.
const videoConverter = () => import("./videoPreparation");

function thumbnailSource(source: UploadSource): Blob | string {
  return source instanceof Blob ? source : localFileUrl(source.path);
}

/** The name a video goes up under: the picked file's own, or the last part of its path. */
function videoNameOf(source: UploadSource): string {
  if (source instanceof Blob) return "name" in source && typeof source.name === "string" ? source.name : "video.mp4";
  return source.path.slice(source.path.lastIndexOf("/") + 1) || "video.mp4";
}

export const uploadPreparation: UploadPreparation = {
  stripImageLocation,
  downscaleImage: (file, { maxSide, onlyHeic }) =>
    downscaleImage(file, { maxEdge: maxSide ?? Number.POSITIVE_INFINITY, onlyHeic }),
  imageSize,
  downscaleVideo: async (source, onProgress) => {
    const { downscaleVideo, videoSourceOf } = await videoConverter();
    const converted = await downscaleVideo(videoSourceOf(source, videoNameOf(source)), onProgress);
    if (converted === null) return null;
    return {
      source: { path: converted.path, size: converted.size, type: "video/mp4" },
      path: converted.path,
      name: converted.name,
      width: converted.width,
      height: converted.height,
    };
  },
  captureVideoThumbnail: async (source) => {
    const shot = await captureVideoThumbnail(thumbnailSource(source));
    return { image: shot.blob, width: shot.width, height: shot.height };
  },
  removeTemporary: async (path) => (await videoConverter()).removeConvertedVideo(path),
};
