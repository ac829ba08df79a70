// Media and files: what other areas may use.
export { GalleryWindow } from "./GalleryWindow";
export { sanitizeFileName } from "./sanitizeFileName";
