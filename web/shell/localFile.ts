// The URL under which the shell serves a local file to the page's media
// player (which refuses custom schemes and file: URLs): a loopback HTTP
// endpoint of the shell with a per-run secret in its path.

/** The loopback URL of a local file; "" outside the shell. */
export function localFileUrl(path: string): string {
  void path;
  return "";
}
