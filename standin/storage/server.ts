// The storage server: serves stored objects by their storage path. Paths
// under "public/" are open; every other path needs a valid, unexpired
// signature. The transform segment is accepted and ignored: the stand-in
// always answers the original bytes. A single byte range is answered with
// 206 (media players refuse a server that ignores Range), an unsatisfiable
// one with 416.
import http from "node:http";
import { requestUrl, sendJson } from "../lib/http.ts";
import type { CallLog } from "../lib/log.ts";
import type { ObjectStore } from "../objects/store.ts";
import { byteRangeOf } from "./byteRange.ts";
import type { StorageFaults } from "./faults.ts";
import { checkStorageSignature, isTransformSegment } from "./signing.ts";

/** The object key of a storage path: the access area, then the object path without its transform segment. */
export function objectKeyOf(encodedPath: string): string | null {
  const segments = encodedPath.split("/");
  if (segments.length > 2 && isTransformSegment(segments[1] ?? "")) segments.splice(1, 1);
  try {
    return segments.map((segment) => decodeURIComponent(segment)).join("/");
  } catch {
    return null;
  }
}

/** Writes `body` in pieces with a pause before each, then ends the answer. */
function sendSlowly(res: http.ServerResponse, body: Buffer, chunkBytes: number, delayMs: number): void {
  let offset = 0;
  const next = () => {
    if (res.destroyed) return;
    if (offset >= body.length) {
      res.end();
      return;
    }
    const piece = body.subarray(offset, offset + chunkBytes);
    offset += piece.length;
    res.write(piece);
    setTimeout(next, delayMs);
  };
  setTimeout(next, delayMs);
}

export function createStorageServer(
  store: ObjectStore,
  signingKey: string,
  log: CallLog,
  faults?: StorageFaults,
): http.Server {
  return http.createServer((req, res) => {
    const url = requestUrl(req);
    const path = url.pathname.replace(/^\//, "");
    const cors = { "Access-Control-Allow-Origin": "*" };
    const answer = (status: number, body?: unknown) => {
      const range = req.headers.range;
      log.add({
        server: "storage",
        kind: "http",
        name: req.method ?? "",
        path: url.pathname + url.search,
        status,
        ...(range === undefined ? {} : { detail: { range } }),
      });
      if (body !== undefined) sendJson(res, status, body, cors);
    };

    if (req.method !== "GET" && req.method !== "HEAD") return answer(405, { error: "method_not_allowed" });
    if (!path.startsWith("public/")) {
      const check = checkStorageSignature(signingKey, path, url.searchParams);
      if (check !== "ok") return answer(403, { error: `signature_${check}` });
    }
    const key = objectKeyOf(path);
    const object = key === null ? undefined : store.objects.get(key);
    if (object === undefined) return answer(404, { error: "not_found" });
    const fault = key === null ? undefined : faults?.take(key);
    if (fault?.status !== undefined) return answer(fault.status, { error: "fault_rule" });
    const size = object.bytes.length;
    const headers = {
      ...cors,
      "Access-Control-Expose-Headers": "Content-Range, Accept-Ranges, ETag",
      "Accept-Ranges": "bytes",
      ETag: object.etag,
      "Cache-Control": "private, max-age=86400",
    };
    const range = byteRangeOf(req.headers.range, size);
    if (range === "unsatisfiable") {
      res.writeHead(416, { ...headers, "Content-Range": `bytes */${size}`, "Content-Length": 0 });
      res.end();
      return answer(416);
    }
    const body = range === null ? object.bytes : object.bytes.subarray(range.start, range.end + 1);
    const status = range === null ? 200 : 206;
    res.writeHead(status, {
      ...headers,
      "Content-Type": object.contentType,
      "Content-Length": body.length,
      ...(range === null ? {} : { "Content-Range": `bytes ${range.start}-${range.end}/${size}` }),
    });
    if (req.method !== "HEAD" && fault?.chunkBytes !== undefined) {
      sendSlowly(res, body, Math.max(1, fault.chunkBytes), fault.chunkDelayMs ?? 0);
    } else {
      res.end(req.method === "HEAD" ? undefined : body);
    }
    answer(status);
  });
}
