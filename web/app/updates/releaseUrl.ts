// Where a release may send the user. A URL that came from the server (the
// version answer or the upgrade push) is opened only when it is a web page:
// anything else (a script URL, a local file, a relative path, garbage) is
// replaced by the public web site's download page.
import { webSiteUrl } from "../../server/serverConfig";

/** The server's update URL when it is an absolute http(s) URL; undefined otherwise. */
export function releaseUrl(value: unknown): string | undefined {
  if (typeof value !== "string") return undefined;
  const text = value.trim();
  if (!URL.canParse(text)) return undefined;
  const url = new URL(text);
  return url.protocol === "http:" || url.protocol === "https:" ? url.href : undefined;
}

/** The public web site's download page. */
export function downloadPageUrl(): string {
  return `${webSiteUrl()}/download`;
}
