// The public web site's stand-in, as far as tests need it: a web origin
// other than the storage server's, serving the files a test placed there
// (the pictures of link previews, which the program fetches from "outside"),
// and the site's own pages (pages.ts) with the phone verification's completion.
import http from "node:http";
import { HttpError, readJsonObject, requestUrl, sendError, sendJson } from "../lib/http.ts";
import type { CallLog } from "../lib/log.ts";
import { sitePage } from "./pages.ts";

/** Completes a phone verification ticket with the number (the account control's own check). */
export type PhoneCompleter = (ticket: string, phoneNumber: string) => unknown;

const VERIFY_CODE = /^[0-9]{6}$/;

function bodyText(body: Record<string, unknown>, key: string): string {
  const value = body[key];
  if (typeof value !== "string" || value === "") throw new HttpError(400, "invalid_request", `${key} is required`);
  return value;
}

export interface SiteFile {
  contentType: string;
  bytes: Buffer;
}

export class SiteFiles {
  readonly files = new Map<string, SiteFile>();
  /** Set once the API stand-in runs; until then a completion is refused. */
  completePhone: PhoneCompleter = () => {
    throw new HttpError(503, "unavailable", "verification is not ready");
  };

  /** Places a file at `path` ("/images/a.png"), replacing one already there. */
  put(path: string, contentType: string, bytes: Buffer): void {
    this.files.set(path.startsWith("/") ? path : `/${path}`, { contentType, bytes });
  }
}

export function createSiteServer(site: SiteFiles, log: CallLog): http.Server {
  return http.createServer((req, res) => {
    const url = requestUrl(req);
    if (req.method === "POST" && url.pathname === "/verify-phone/complete") {
      completeVerification(site, req, res, log);
      return;
    }
    const readable = req.method === "GET" || req.method === "HEAD";
    const page = readable && !site.files.has(url.pathname) ? sitePage(url.pathname) : undefined;
    const file =
      page === undefined
        ? readable
          ? site.files.get(url.pathname)
          : undefined
        : { contentType: page.contentType, bytes: Buffer.from(page.body) };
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

function completeVerification(
  site: SiteFiles,
  req: http.IncomingMessage,
  res: http.ServerResponse,
  log: CallLog,
): void {
  readJsonObject(req)
    .then((body) => {
      const ticket = bodyText(body, "ticket");
      const phoneNumber = bodyText(body, "phone_number");
      if (!VERIFY_CODE.test(bodyText(body, "code"))) throw new HttpError(400, "invalid_code", "the code is 6 digits");
      site.completePhone(ticket, phoneNumber);
      return {};
    })
    .then(
      (answer) => {
        sendJson(res, 200, answer);
        log.add({ server: "site", kind: "http", name: "POST", path: "/verify-phone/complete", status: 200 });
      },
      (error: unknown) => {
        const status = sendError(res, error);
        log.add({ server: "site", kind: "http", name: "POST", path: "/verify-phone/complete", status });
      },
    );
}
