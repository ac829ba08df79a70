// A sticker or pack picture as a URL the page may load: a storage path is
// made absolute on the storage server, and either form gets the server's
// signature where it needs one.
import { StorageClient } from "../server/storage";

export function stickerImageUrl(pathOrUrl: string): string {
  if (pathOrUrl === "") return "";
  const storage = StorageClient.client();
  return storage.appendAuth(pathOrUrl.startsWith("http") ? pathOrUrl : storage.getUrl(pathOrUrl));
}
