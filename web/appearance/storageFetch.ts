// How the storage server's public files (font files, the font and theme
// manifests) are fetched: the web view's own fetch first, and inside the
// shell once more through its HTTP client when that throws (no network
// path, a cross-origin refusal). An HTTP error status is an answer and is
// not retried.
import { appFetch } from "../server/appFetch";
import { insideShell } from "../server/serverConfig";

export async function storageFetch(url: string, init?: RequestInit): Promise<Response> {
  try {
    return await fetch(url, init);
  } catch (error) {
    if (!insideShell) throw error;
    console.warn("[Storage] web fetch failed, trying the shell's HTTP client:", error);
    return appFetch(url, init);
  }
}
