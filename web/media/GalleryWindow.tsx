// A gallery window's root (page "index.html#gallery"): a window frame that
// opens no cache, reads no tokens and connects to no server.
export function GalleryWindow() {
  return <div className="media-gallery-window" />;
}
