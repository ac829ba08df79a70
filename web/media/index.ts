// Media and files: what other areas may use.
export { GalleryWindow } from "./GalleryWindow";
