// The URL under which the shell serves a local file to the page's media
// player (which refuses custom schemes and file: URLs): a loopback HTTP
// endpoint of the shell with a per-run secret in its path. The shell writes
// the endpoint's base URL into the bridge at document start, so the URL of
// a path is known at once, without a round trip.
import { shellInternals } from "./internals";

function endpointBase(): string {
  const base = shellInternals()?.metadata.localFileBase;
  return typeof base === "string" && base.startsWith("http://127.0.0.1:") && base.endsWith("/") ? base : "";
}

/** Whether this page runs in a shell whose local file endpoint is up. */
export function hasLocalFileEndpoint(): boolean {
  return endpointBase() !== "";
}

/**
 * The loopback URL of a local file: each segment of the absolute path
 * percent-encoded after the endpoint's base. "" outside the shell, and for a
 * path that is not absolute or would not survive URL parsing (NUL, "..").
 * Read its frames into a canvas with `crossOrigin` "anonymous".
 */
export function localFileUrl(path: string): string {
  const base = endpointBase();
  if (base === "" || !path.startsWith("/") || path.includes("\0")) return "";
  const segments = path.split("/").filter((segment) => segment !== "" && segment !== ".");
  if (segments.some((segment) => segment === "..")) return "";
  try {
    return base + segments.map(encodeURIComponent).join("/");
  } catch {
    // A lone surrogate cannot be encoded: such a name has no URL.
    return "";
  }
}
