// The network path of a media URL: files on the storage server go through
// the page's own fetch, signed; pictures of other web sites (link previews)
// go through the shell's HTTP client, which the page's cross-origin rules do
// not bind. Bodies are read chunk by chunk so that callers can draw progress.
import { appFetch } from "../server/appFetch";
import { StorageClient } from "../server/storage";

export type ProgressCallback = (ratio: number) => void;

function hostOfStorage(storage: StorageClient): string | null {
  try {
    return new URL(storage.getUrl("x")).host;
  } catch {
    return null;
  }
}

/** An http(s) address on a host other than the storage server's. */
export function isExternalMediaUrl(url: string, storage: StorageClient = StorageClient.client()): boolean {
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return false;
  }
  if (parsed.protocol !== "http:" && parsed.protocol !== "https:") return false;
  const storageHost = hostOfStorage(storage);
  return storageHost !== null && parsed.host !== storageHost;
}

/** An external URL as it is; a storage path or URL absolute and signed. */
export function resolveMediaUrl(urlOrPath: string, storage: StorageClient = StorageClient.client()): string {
  if (isExternalMediaUrl(urlOrPath, storage)) return urlOrPath;
  const absolute = urlOrPath.startsWith("http") ? urlOrPath : storage.getUrl(urlOrPath);
  return storage.appendAuth(absolute);
}

export function fetchMedia(url: string, storage: StorageClient = StorageClient.client()): Promise<Response> {
  return isExternalMediaUrl(url, storage) ? appFetch(url) : fetch(url);
}

function totalOf(response: Response, expectedSize: number | undefined): number {
  const length = Number(response.headers.get("content-length"));
  if (Number.isFinite(length) && length > 0) return length;
  return expectedSize !== undefined && Number.isFinite(expectedSize) && expectedSize > 0 ? expectedSize : 0;
}

function joined(chunks: readonly Uint8Array[], length: number): Uint8Array<ArrayBuffer> {
  const bytes = new Uint8Array(length);
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.length;
  }
  return bytes;
}

/**
 * The whole body, with the share received reported after each chunk. The
 * last report, 1, comes only once the body is complete: a total that was
 * too small stops the reports at 0.99 until then.
 */
export async function readBodyWithProgress(
  response: Response,
  expectedSize: number | undefined,
  onProgress: ProgressCallback,
): Promise<Uint8Array<ArrayBuffer>> {
  const total = totalOf(response, expectedSize);
  if (response.body === null || total === 0) {
    const bytes = new Uint8Array(await response.arrayBuffer());
    onProgress(1);
    return bytes;
  }
  const reader = response.body.getReader();
  const chunks: Uint8Array[] = [];
  let received = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    chunks.push(value);
    received += value.length;
    onProgress(Math.min(received / total, 0.99));
  }
  const bytes = joined(chunks, received);
  onProgress(1);
  return bytes;
}
