// Small helpers shared by the stand-in HTTP servers: listening on loopback,
// reading bodies with a size limit, answering JSON, closing for good.
import http from "node:http";
import type { AddressInfo } from "node:net";

export const LOOPBACK = "127.0.0.1";

/** An answer with a status, thrown from a route and turned into JSON by `sendError`. */
export class HttpError extends Error {
  readonly status: number;
  readonly code: string;

  constructor(status: number, code: string, message: string) {
    super(message);
    this.status = status;
    this.code = code;
  }
}

export function sendJson(
  res: http.ServerResponse,
  status: number,
  body: unknown,
  headers: http.OutgoingHttpHeaders = {},
): void {
  const text = JSON.stringify(body);
  res.writeHead(status, {
    ...headers,
    "Content-Type": "application/json; charset=utf-8",
    "Content-Length": Buffer.byteLength(text),
    "Cache-Control": "no-store",
  });
  res.end(text);
}

export function sendError(res: http.ServerResponse, error: unknown, headers: http.OutgoingHttpHeaders = {}): number {
  if (error instanceof HttpError) {
    sendJson(res, error.status, { error: error.code, error_description: error.message }, headers);
    return error.status;
  }
  const message = error instanceof Error ? error.message : String(error);
  sendJson(res, 500, { error: "server_error", error_description: message }, headers);
  return 500;
}

export async function readBody(req: http.IncomingMessage, limit: number): Promise<Buffer> {
  const declared = Number(req.headers["content-length"] ?? NaN);
  if (Number.isFinite(declared) && declared > limit) throw new HttpError(413, "too_large", "request body too large");
  const chunks: Buffer[] = [];
  let received = 0;
  for await (const chunk of req as AsyncIterable<unknown>) {
    const piece = Buffer.isBuffer(chunk) ? chunk : Buffer.from(String(chunk));
    received += piece.length;
    if (received > limit) throw new HttpError(413, "too_large", "request body too large");
    chunks.push(piece);
  }
  return Buffer.concat(chunks, received);
}

const JSON_LIMIT = 1024 * 1024;

/** The request's JSON object body; an empty body reads as {}. */
export async function readJsonObject(req: http.IncomingMessage): Promise<Record<string, unknown>> {
  const body = await readBody(req, JSON_LIMIT);
  if (body.length === 0) return {};
  let parsed: unknown;
  try {
    parsed = JSON.parse(body.toString("utf8"));
  } catch {
    throw new HttpError(400, "invalid_json", "body is not JSON");
  }
  if (typeof parsed !== "object" || parsed === null || Array.isArray(parsed)) {
    throw new HttpError(400, "invalid_json", "body must be a JSON object");
  }
  return parsed as Record<string, unknown>;
}

/** The bearer token of the request, or null. */
export function bearerToken(req: http.IncomingMessage): string | null {
  const header = req.headers.authorization;
  if (header === undefined) return null;
  const match = /^Bearer\s+(\S+)$/i.exec(header);
  return match === null ? null : (match[1] ?? null);
}

/** Starts listening on loopback; answers the port actually bound (useful with port 0). */
export function listen(server: http.Server, port: number): Promise<number> {
  return new Promise((resolve, reject) => {
    const onError = (error: Error) => reject(error);
    server.once("error", onError);
    server.listen(port, LOOPBACK, () => {
      server.off("error", onError);
      resolve((server.address() as AddressInfo).port);
    });
  });
}

/** Stops accepting, drops open connections (keep-alive included) and waits for the close. */
export function closeServer(server: http.Server): Promise<void> {
  return new Promise((resolve) => {
    if (!server.listening) {
      resolve();
      return;
    }
    server.close(() => resolve());
    server.closeAllConnections();
  });
}

/** The request's URL parsed against its own server. */
export function requestUrl(req: http.IncomingMessage): URL {
  return new URL(req.url ?? "/", `http://${LOOPBACK}`);
}
