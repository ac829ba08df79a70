// The photo and video preparation as the upload pipeline takes it.
import type { UploadSource } from "../server/storage";
import type { UploadPreparation } from "../conversation";
import { localFileUrl } from "../shell/localFile";
import { downscaleImage, imageSize, stripImageLocation } from "./imagePreparation";
import { captureVideoThumbnail, downscaleVideo, videoSourceOf } from "./videoPreparation";

function thumbnailSource(source: UploadSource): Blob | string {
  return source instanceof Blob ? source : localFileUrl(source.path);
}

export const uploadPreparation: UploadPreparation = {
  stripImageLocation,
  downscaleImage: (file, { maxSide, onlyHeic }) =>
    downscaleImage(file, { maxEdge: maxSide ?? Number.POSITIVE_INFINITY, onlyHeic }),
  imageSize,
  downscaleVideo: async (source, onProgress) => {
    const name = source instanceof Blob && "name" in source ? String(source.name) : "video.mp4";
    const converted = await downscaleVideo(videoSourceOf(source, name), onProgress);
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
};
