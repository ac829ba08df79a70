// The full-text window's root (page "index.html#fulltext"): a window frame
// that opens no cache, reads no tokens and connects to no server.
export function FullTextWindow() {
  return <div className="fulltext-window" />;
}
