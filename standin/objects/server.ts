// The object store's HTTP side: pre-signed PUTs only (a single object, one
// part of a multipart upload, or a form upload with one "file" field), with
// CORS that lets a page read the ETag of each answer. As real stores do, a
// PUT that carries an Authorization header besides its signature is refused.
// Tests can switch the CORS answers off and play failures or delays on chosen
// PUTs (see `ObjectPutRule`).
import http from "node:http";
import { HttpError, readBody, requestUrl, sendError, sendJson } from "../lib/http.ts";
import type { CallLog } from "../lib/log.ts";
import { imageSize } from "./imageSize.ts";
import { playsError, type ObjectStore } from "./store.ts";

const BODY_LIMIT = 256 * 1024 * 1024;

function corsHeaders(req: http.IncomingMessage, enabled: boolean): http.OutgoingHttpHeaders {
  if (!enabled) return {};
  return {
    "Access-Control-Allow-Origin": req.headers.origin ?? "*",
    "Access-Control-Expose-Headers": "ETag",
    Vary: "Origin",
  };
}

function objectKey(url: URL): string {
  const segments = url.pathname.replace(/^\//, "").split("/");
  let key: string;
  try {
    key = segments.map((segment) => decodeURIComponent(segment)).join("/");
  } catch {
    throw new HttpError(400, "InvalidURI", "bad percent-encoding");
  }
  if (key === "" || segments.some((segment) => segment === "" || segment === "." || segment === "..")) {
    throw new HttpError(400, "InvalidURI", "bad object key");
  }
  return key;
}

async function formFile(req: http.IncomingMessage, body: Buffer): Promise<{ bytes: Buffer; type: string }> {
  const contentType = req.headers["content-type"] ?? "";
  if (!contentType.startsWith("multipart/form-data"))
    throw new HttpError(400, "InvalidRequest", "expected a multipart form");
  let form: FormData;
  try {
    form = await new Request("http://127.0.0.1/", {
      method: "PUT",
      body: new Uint8Array(body),
      headers: { "content-type": contentType },
    }).formData();
  } catch {
    throw new HttpError(400, "InvalidRequest", "unreadable form");
  }
  const file = form.get("file");
  if (file === null || typeof file === "string")
    throw new HttpError(400, "InvalidRequest", 'the form has no "file" field');
  return { bytes: Buffer.from(await file.arrayBuffer()), type: file.type || "application/octet-stream" };
}

export function createObjectServer(store: ObjectStore, log: CallLog): http.Server {
  return http.createServer((req, res) => {
    const url = requestUrl(req);
    const cors = corsHeaders(req, store.corsEnabled);
    const done = (status: number) =>
      log.add({ server: "objects", kind: "http", name: req.method ?? "", path: url.pathname + url.search, status });

    if (req.method === "OPTIONS" && !store.corsEnabled) {
      // As a bucket without a CORS configuration: the preflight is refused.
      done(sendError(res, new HttpError(403, "CORSForbidden", "CORS is not enabled")));
      return;
    }
    if (req.method === "OPTIONS") {
      res.writeHead(204, {
        ...cors,
        "Access-Control-Allow-Methods": "PUT",
        "Access-Control-Allow-Headers": req.headers["access-control-request-headers"] ?? "Content-Type",
        "Access-Control-Max-Age": "600",
      });
      res.end();
      done(204);
      return;
    }

    void (async () => {
      if (req.method !== "PUT") throw new HttpError(405, "MethodNotAllowed", "only pre-signed PUT requests");
      const key = objectKey(url);
      if (req.headers.authorization !== undefined) {
        throw new HttpError(400, "InvalidArgument", "Only one auth mechanism allowed");
      }
      const grant = store.verify(key, url.searchParams);
      const body = await readBody(req, BODY_LIMIT);
      const rule = store.takePutRule(grant);
      if (rule?.delayMs !== undefined) await new Promise((resolve) => setTimeout(resolve, rule.delayMs));
      if (rule !== null && playsError(rule)) {
        throw new HttpError(rule.status ?? 500, "InternalError", "failure played by a test rule");
      }
      const etagHeader = (etag: string) => (rule?.omitEtag === true ? {} : { ETag: etag });
      if (grant.mode === "part") {
        const etag = store.putPart(grant.uploadId, key, grant.partNumber, body);
        res.writeHead(200, { ...cors, ...etagHeader(etag), "Content-Length": 0 });
        res.end();
        return 200;
      }
      if (grant.mode === "single") {
        const object = store.put(key, body, req.headers["content-type"] ?? "application/octet-stream");
        res.writeHead(200, { ...cors, ...etagHeader(object.etag), "Content-Length": 0 });
        res.end();
        return 200;
      }
      const file = await formFile(req, body);
      const object = store.put(key, file.bytes, file.type);
      const size = imageSize(file.bytes);
      sendJson(
        res,
        200,
        { data: { path: key, width: size?.width ?? null, height: size?.height ?? null, mimeType: file.type } },
        { ...cors, ...etagHeader(object.etag) },
      );
      return 200;
    })().then(done, (error: unknown) => done(sendError(res, error, cors)));
  });
}
