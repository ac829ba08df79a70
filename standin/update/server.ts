// The update stand-in: answers the program's update check from a folder of
// signed Debian packages and serves the packages.
//
//   GET  /api/desktop-update/:target/:arch/:current
//        204 when the folder has nothing newer than :current for the
//        platform (target "linux"), else 200 and
//        {version, notes, pub_date, platforms: {"<target>-<arch>": {url, signature}}}
//   GET  /artefacts/:file             the package (one byte changed while tampering)
//   GET  /control/tamper              {tamper}
//   POST /control/tamper {on: bool}   switch tampering; answers {tamper}
//
// Tampering serves every package with one byte flipped and its true
// signature, which the program must refuse.
import http from "node:http";
import { readFile } from "node:fs/promises";
import path from "node:path";
import type { SigningKey } from "./minisign.ts";
import { debArchOf, isArtefactName, listArtefacts, newestAbove, parseVersion, signatureOf } from "./releases.ts";

export interface UpdateServerOptions {
  /** The folder of <package>_<version>_<arch>.deb files. */
  artefactDir: string;
  /** Signs packages that have no up-to-date .minisig yet. */
  key: SigningKey;
  /** Start tampering from the beginning. */
  tamper?: boolean;
  /** Called for every request (method, path, status). */
  log?: (line: string) => void;
}

export interface UpdateServer {
  server: http.Server;
  /** Whether packages are served tampered. */
  tamper: boolean;
}

const ARTEFACT_PREFIX = "/artefacts/";
const CHECK_PATH = /^\/api\/desktop-update\/([^/]+)\/([^/]+)\/([^/]+)$/;
const CONTROL_LIMIT = 4096;

function sendJson(res: http.ServerResponse, status: number, body: unknown): number {
  const text = JSON.stringify(body);
  res.writeHead(status, {
    "Content-Type": "application/json; charset=utf-8",
    "Content-Length": Buffer.byteLength(text),
    "Cache-Control": "no-store",
  });
  res.end(text);
  return status;
}

function sendEmpty(res: http.ServerResponse, status: number): number {
  res.writeHead(status, { "Cache-Control": "no-store" });
  res.end();
  return status;
}

async function readSmallBody(req: http.IncomingMessage): Promise<string | null> {
  let text = "";
  for await (const chunk of req) {
    text += chunk instanceof Buffer ? chunk.toString("utf8") : String(chunk);
    if (text.length > CONTROL_LIMIT) return null;
  }
  return text;
}

function decoded(piece: string): string | null {
  try {
    return decodeURIComponent(piece);
  } catch {
    return null;
  }
}

export function createUpdateServer(options: UpdateServerOptions): UpdateServer {
  const state: UpdateServer = { server: http.createServer(), tamper: options.tamper ?? false };

  async function check(req: http.IncomingMessage, res: http.ServerResponse, match: RegExpExecArray): Promise<number> {
    const [target, arch, current] = [decoded(match[1] ?? ""), decoded(match[2] ?? ""), decoded(match[3] ?? "")];
    if (target === null || arch === null || current === null) return sendJson(res, 400, { error: "bad_path" });
    const currentVersion = parseVersion(current);
    if (currentVersion === null) return sendJson(res, 400, { error: "bad_version", error_description: current });
    const debArch = debArchOf(arch);
    if (target !== "linux" || debArch === undefined) return sendEmpty(res, 204);
    const artefact = newestAbove(await listArtefacts(options.artefactDir), debArch, currentVersion);
    if (artefact === null) return sendEmpty(res, 204);
    const signature = await signatureOf(options.artefactDir, artefact, options.key);
    const host = req.headers.host ?? "127.0.0.1";
    return sendJson(res, 200, {
      version: artefact.version,
      notes: `Halvoren ${artefact.version} from the update stand-in`,
      pub_date: artefact.mtime.toISOString(),
      platforms: {
        [`${target}-${arch}`]: {
          url: `http://${host}${ARTEFACT_PREFIX}${encodeURIComponent(artefact.file)}`,
          signature,
        },
      },
    });
  }

  async function artefact(res: http.ServerResponse, name: string | null): Promise<number> {
    if (name === null || !isArtefactName(name)) return sendJson(res, 404, { error: "not_found" });
    let bytes: Buffer;
    try {
      bytes = await readFile(path.join(options.artefactDir, name));
    } catch {
      return sendJson(res, 404, { error: "not_found" });
    }
    if (state.tamper && bytes.length > 0) {
      const middle = Math.floor(bytes.length / 2);
      bytes[middle] = (bytes[middle] ?? 0) ^ 0x01;
    }
    res.writeHead(200, {
      "Content-Type": "application/vnd.debian.binary-package",
      "Content-Length": bytes.length,
      "Cache-Control": "no-store",
    });
    res.end(bytes);
    return 200;
  }

  async function control(req: http.IncomingMessage, res: http.ServerResponse): Promise<number> {
    if (req.method === "GET") return sendJson(res, 200, { tamper: state.tamper });
    if (req.method !== "POST") return sendJson(res, 405, { error: "method_not_allowed" });
    const text = await readSmallBody(req);
    let body: unknown;
    try {
      body = text === null ? null : JSON.parse(text);
    } catch {
      body = null;
    }
    const on = typeof body === "object" && body !== null ? (body as Record<string, unknown>)["on"] : undefined;
    if (typeof on !== "boolean") return sendJson(res, 400, { error: 'expected {"on": true | false}' });
    state.tamper = on;
    return sendJson(res, 200, { tamper: state.tamper });
  }

  async function route(req: http.IncomingMessage, res: http.ServerResponse): Promise<number> {
    const url = new URL(req.url ?? "/", "http://127.0.0.1");
    if (url.pathname === "/control/tamper") return control(req, res);
    if (req.method !== "GET") return sendJson(res, 405, { error: "method_not_allowed" });
    const match = CHECK_PATH.exec(url.pathname);
    if (match !== null) return check(req, res, match);
    if (url.pathname.startsWith(ARTEFACT_PREFIX))
      return artefact(res, decoded(url.pathname.slice(ARTEFACT_PREFIX.length)));
    return sendJson(res, 404, { error: "not_found" });
  }

  state.server.on("request", (req: http.IncomingMessage, res: http.ServerResponse) => {
    route(req, res).then(
      (status) => options.log?.(`${req.method ?? ""} ${req.url ?? ""} ${status}`),
      (error: unknown) => {
        const message = error instanceof Error ? error.message : String(error);
        if (!res.headersSent) sendJson(res, 500, { error: "server_error", error_description: message });
        else res.destroy();
        options.log?.(`${req.method ?? ""} ${req.url ?? ""} failed: ${message}`);
      },
    );
  });
  return state;
}
