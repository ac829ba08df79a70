// Small display rules the board screen's columns share: times, and the
// storage addresses of attachments and avatars.
import { dateLocale } from "../appearance/language";
import { StorageClient } from "../server/storage";

const WEB_URL = /^https?:\/\//i;

function sameDay(a: Date, b: Date): boolean {
  return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
}

/** Time only today, month and day this year, else the full date; "" for an unreadable time. */
export function formatBoardTime(iso: string, now: Date = new Date()): string {
  const time = new Date(iso);
  if (Number.isNaN(time.getTime())) return "";
  const clock: Intl.DateTimeFormatOptions = { hour: "numeric", minute: "2-digit" };
  const options: Intl.DateTimeFormatOptions = sameDay(time, now)
    ? clock
    : time.getFullYear() === now.getFullYear()
      ? { month: "short", day: "numeric", ...clock }
      : { year: "numeric", month: "short", day: "numeric", ...clock };
  return time.toLocaleString(dateLocale(), options);
}

/**
 * A storage path as a full address on the storage server. Only http and
 * https addresses stay as they are: anything else (a "file:" or "data:"
 * text from a server record) is read as a path on the storage server, so
 * the page never fetches it.
 */
export function absoluteStorageUrl(pathOrUrl: string): string {
  if (pathOrUrl === "") return "";
  if (WEB_URL.test(pathOrUrl)) return pathOrUrl;
  // A stored address may carry a query (a version, a signature): only the
  // path is encoded, the query stays a query.
  const queryAt = pathOrUrl.indexOf("?");
  if (queryAt < 0) return StorageClient.client().getUrl(pathOrUrl);
  return StorageClient.client().getUrl(pathOrUrl.slice(0, queryAt)) + pathOrUrl.slice(queryAt);
}

export function signedStorageUrl(pathOrUrl: string | null | undefined): string {
  if (pathOrUrl == null || pathOrUrl === "") return "";
  return StorageClient.client().signUrl(absoluteStorageUrl(pathOrUrl));
}

export function boardThumbnailUrl(pathOrUrl: string, size: number): string {
  if (pathOrUrl === "") return "";
  return StorageClient.client().getThumbnailUrl(absoluteStorageUrl(pathOrUrl), size);
}

export function boardDetailUrl(pathOrUrl: string, width: number): string {
  if (pathOrUrl === "") return "";
  return StorageClient.client().getDetailUrl(absoluteStorageUrl(pathOrUrl), width, 85);
}
