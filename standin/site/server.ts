// The public web site's stand-in, as far as tests need it: a web origin
// other than the storage server's, serving the files a test placed there
// (the pictures of link previews, which the program fetches from "outside").
import http from "node:http";
import { requestUrl } from "../lib/http.ts";
import type { CallLog } from "../lib/log.ts";

export interface SiteFile {
  contentType: string;
  bytes: Buffer;
}

export class SiteFiles {
  readonly files = new Map<string, SiteFile>();

  /** Places a file at `path` ("/images/a.png"), replacing one already there. */
  put(path: string, contentType: string, bytes: Buffer): void {
    this.files.set(path.startsWith("/") ? path : `/${path}`, { contentType, bytes });
  }
}

export function createSiteServer(site: SiteFiles, log: CallLog): http.Server {
  return http.createServer((req, res) => {
    const url = requestUrl(req);
    const file = req.method === "GET" || req.method === "HEAD" ? site.files.get(url.pathname) : undefined;
    const status = file === undefined ? (req.method === "GET" || req.method === "HEAD" ? 404 : 405) : 200;
    log.add({ server: "site", kind: "http", name: req.method ?? "", path: url.pathname + url.search, status });
    if (file === undefined) {
      res.writeHead(status, { "Content-Type": "text/plain" });
      res.end(status === 404 ? "not found" : "method not allowed");
      return;
    }
    res.writeHead(200, {
      "Content-Type": file.contentType,
      "Content-Length": file.bytes.length,
      "Access-Control-Allow-Origin": "*",
      "Cache-Control": "no-store",
    });
    res.end(req.method === "HEAD" ? undefined : file.bytes);
  });
}
