// Media and files: what other areas may use.
export { DragOutHost, type DragOutHostProps } from "./DragOutHost";
export { DragOutStatusToast } from "./DragOutStatusToast";
export { FileInfoDialog, type FileInfoTarget } from "./FileInfoDialog";
export { GalleryWindow } from "./GalleryWindow";
export { MediaBrowser } from "./MediaBrowser";
export { openGalleryWindow, GALLERY_DATA_KEY, type GalleryHandOff, type GalleryItem } from "./openGalleryWindow";
export { uploadPreparation } from "./preparation";
export { sanitizeFileName } from "./sanitizeFileName";
export { downscaleImage, MAX_IMAGE_EDGE, stripImageLocation, type DownscaleImageOptions } from "./imagePreparation";
