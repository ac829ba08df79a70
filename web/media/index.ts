// Media and files: what other areas may use.
// First: the conversation's intake reads this table while its module loads,
// also when it is reached through a cycle that begins here.
export {
  fileInfoFromPath,
  fileNameOfPath,
  MIME_BY_EXTENSION,
  mimeOfName,
  useFileDrop,
  watchFileDrop,
  type FileDropSources,
} from "./fileDrop";
export { DragOutHost, type DragOutHostProps } from "./DragOutHost";
export { DragOutStatusToast } from "./DragOutStatusToast";
export { isNativeDragActive, setDragOutStatus, subscribeDragOutStatus, type DragOutStatus } from "./dragOutStatus";
export { dragIconFor, type DragOutAttachment } from "./dragIcon";
export { FileInfoDialog, type FileInfoTarget } from "./FileInfoDialog";
/** The gallery window's root, with the slider it is built on: loaded only by that window. */
export const loadGalleryWindow = () => import("./GalleryWindow").then((module) => module.GalleryWindow);
export { MediaBrowser } from "./MediaBrowser";
export { galleryItemsOf, isGalleryMedia } from "./mediaEntries";
export {
  createGalleryOpener,
  openGalleryWindow,
  GALLERY_DATA_KEY,
  type GalleryHandOff,
  type GalleryItem,
  type GalleryOpener,
} from "./openGalleryWindow";
export { uploadPreparation } from "./preparation";
export { proposedSaveName } from "./openCacheNames";
export { MAX_FILE_NAME_BYTES, safeFileName, sanitizeFileName } from "./sanitizeFileName";
export { downscaleImage, MAX_IMAGE_EDGE, stripImageLocation, type DownscaleImageOptions } from "./imagePreparation";
