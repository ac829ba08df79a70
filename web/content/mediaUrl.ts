// The URL a stored file is fetched by: absolute, and signed where the
// storage server wants a signature (the storage client decides which).
import { StorageClient } from "../server/storage";

export function mediaUrlWithAuth(pathOrUrl: string, storage: StorageClient = StorageClient.client()): string {
  const absolute = pathOrUrl.startsWith("http") ? pathOrUrl : storage.getUrl(pathOrUrl);
  return storage.appendAuth(absolute);
}
