// The API server's REST endpoints under "/api/v1/": the session (user,
// refresh, logout), the desktop version check and the upload endpoints.
import { randomUUID } from "node:crypto";
import type http from "node:http";
import { bearerToken, HttpError, readJsonObject, requestUrl, sendError, sendJson } from "../lib/http.ts";
import type { CallLog } from "../lib/log.ts";
import type { ObjectStore } from "../objects/store.ts";
import type { ReleaseInfo } from "../options.ts";
import type { DirectUploadTicket, LoginResult, UploadedPart, UploadTicket, User } from "../records.ts";
import { ownUser } from "../world/views.ts";
import { noteAvatarUpload } from "../world/account.ts";
import { notePresign, uploadAccess } from "../world/openChat.ts";
import type { World } from "../world/world.ts";
import type { AccessClaims, AccessTokenVerifier } from "./tokens.ts";

export interface UploadSettings {
  multipartThreshold: number;
  partSize: number;
  uploadUrlTtl: number;
}

export interface RestDeps {
  world: World;
  verifier: AccessTokenVerifier;
  store: ObjectStore;
  log: CallLog;
  /** Token endpoint of the auth server. */
  tokenEndpoint: string;
  clientId: string;
  release: () => ReleaseInfo;
  uploads: UploadSettings;
}

/** Details a route adds to its log entry. */
type Note = (detail: Record<string, unknown>) => void;

/** Which upload a completion or an abort names, for the log (tests look for the abort of one upload). */
function uploadNote(body: Record<string, unknown>): Record<string, unknown> {
  const note: Record<string, unknown> = {};
  for (const key of ["file_path", "upload_id"]) if (typeof body[key] === "string") note[key] = body[key];
  return note;
}

const PRESIGN_AREAS = new Set(["avatar", "background", "board", "open_chat_avatar", "open_chat_room"]);

/** A file name that is safe as one path segment. */
export function safeFileName(name: string): string {
  const base = name.split(/[\\/]/).pop() ?? "";
  const cleaned = base
    .replace(/[^A-Za-z0-9._-]/g, "_")
    .replace(/^\.+/, "_")
    .slice(-120);
  return cleaned === "" ? "file" : cleaned;
}

function textField(body: Record<string, unknown>, key: string): string {
  const value = body[key];
  if (typeof value !== "string" || value === "") throw new HttpError(400, "invalid_request", `${key} is required`);
  return value;
}

function optionalTextField(body: Record<string, unknown>, key: string): string | undefined {
  const value = body[key];
  return typeof value === "string" && value !== "" ? value : undefined;
}

function partsField(body: Record<string, unknown>): UploadedPart[] {
  const raw = body.parts;
  if (!Array.isArray(raw)) throw new HttpError(400, "invalid_request", "parts must be a list");
  return raw.map((item: unknown, index) => {
    const part = typeof item === "object" && item !== null ? (item as Record<string, unknown>) : {};
    if (typeof part.part_number !== "number" || typeof part.etag !== "string") {
      throw new HttpError(400, "invalid_request", `parts[${index}] needs part_number and etag`);
    }
    return { part_number: part.part_number, etag: part.etag };
  });
}

export function createRestHandler(deps: RestDeps): (req: http.IncomingMessage, res: http.ServerResponse) => void {
  const { world, verifier, store, log } = deps;
  /** file path -> who started the upload, and its multipart id. */
  const uploads = new Map<string, { userId: string; uploadId: string | null }>();

  async function authorised(req: http.IncomingMessage): Promise<{ claims: AccessClaims; user: User }> {
    const check = await verifier.check(bearerToken(req));
    if (!check.ok) throw new HttpError(401, "unauthorized", `access token ${check.reason}`);
    const user = world.users.get(check.claims.sub);
    if (user === undefined) throw new HttpError(401, "unauthorized", "unknown account");
    return { claims: check.claims, user };
  }

  function requireChannel(channelId: string | undefined, userId: string): void {
    if (channelId === undefined) return;
    const channel = world.channels.get(channelId.toLowerCase());
    if (channel === undefined) {
      // Photos of open-chat rooms and DMs name the room as their channel.
      const access = uploadAccess(world, channelId.toLowerCase(), userId);
      if (access === "member") return;
      if (access === "outsider") throw new HttpError(403, "forbidden", "not a member of this room");
      throw new HttpError(404, "not_found", "no such channel");
    }
    if (!channel.members.has(userId)) throw new HttpError(403, "forbidden", "not a member of this channel");
  }

  function expiry(): number {
    return Math.floor(Date.now() / 1000) + deps.uploads.uploadUrlTtl;
  }

  function ownUpload(filePath: string, userId: string): { userId: string; uploadId: string | null } {
    const upload = uploads.get(filePath);
    if (upload === undefined) throw new HttpError(404, "not_found", "no such upload");
    if (upload.userId !== userId) throw new HttpError(403, "forbidden", "not your upload");
    return upload;
  }

  async function refresh(body: Record<string, unknown>): Promise<LoginResult> {
    const refreshToken = textField(body, "refresh_token");
    const answer = await fetch(deps.tokenEndpoint, {
      method: "POST",
      headers: { "Content-Type": "application/x-www-form-urlencoded" },
      body: new URLSearchParams({ grant_type: "refresh_token", refresh_token: refreshToken, client_id: deps.clientId }),
    });
    const tokens = (await answer.json().catch(() => ({}))) as Record<string, unknown>;
    if (answer.status === 400 || answer.status === 401) {
      throw new HttpError(
        401,
        typeof tokens.error === "string" ? tokens.error : "invalid_grant",
        "refresh token rejected",
      );
    }
    if (!answer.ok || typeof tokens.access_token !== "string")
      throw new HttpError(502, "bad_gateway", `token endpoint answered ${answer.status}`);
    const check = await verifier.check(tokens.access_token);
    const user = check.ok ? world.users.get(check.claims.sub) : undefined;
    return {
      access_token: tokens.access_token,
      refresh_token: typeof tokens.refresh_token === "string" ? tokens.refresh_token : refreshToken,
      expires_in: typeof tokens.expires_in === "number" ? tokens.expires_in : 0,
      user: user === undefined ? null : ownUser(user),
    };
  }

  async function presign(req: http.IncomingMessage): Promise<UploadTicket> {
    const { user } = await authorised(req);
    const body = await readJsonObject(req);
    const fileName = safeFileName(textField(body, "filename"));
    const channelId = optionalTextField(body, "channel_id");
    requireChannel(channelId, user.id);
    const type = optionalTextField(body, "type");
    const area = type !== undefined && PRESIGN_AREAS.has(type) ? type : "chat";
    const filePath = `files/${area}/${randomUUID()}/${fileName}`;
    uploads.set(filePath, { userId: user.id, uploadId: null });
    if (area === "avatar") noteAvatarUpload(world, filePath, user.id);
    notePresign(world, {
      user_id: user.id,
      filename: fileName,
      channel_id: channelId?.toLowerCase() ?? null,
      type: type ?? null,
      file_path: filePath,
    });
    return { upload_url: store.presign({ mode: "form", key: filePath }, expiry()), file_path: filePath };
  }

  async function presignDirect(req: http.IncomingMessage): Promise<DirectUploadTicket> {
    const { user } = await authorised(req);
    const body = await readJsonObject(req);
    const fileName = safeFileName(textField(body, "filename"));
    const channelId = optionalTextField(body, "channel_id");
    requireChannel(channelId, user.id);
    const contentType = optionalTextField(body, "content_type") ?? "application/octet-stream";
    const size = body.size;
    if (typeof size !== "number" || !Number.isInteger(size) || size < 0)
      throw new HttpError(400, "invalid_request", "size must be a byte count");
    const filePath = `files/chat/${channelId ?? "none"}/${randomUUID()}/${fileName}`;
    const expires = expiry();
    if (size <= deps.uploads.multipartThreshold) {
      uploads.set(filePath, { userId: user.id, uploadId: null });
      return {
        mode: "single",
        upload_url: store.presign({ mode: "single", key: filePath }, expires),
        content_type: contentType,
        file_path: filePath,
      };
    }
    const uploadId = store.startMultipart(filePath, contentType);
    uploads.set(filePath, { userId: user.id, uploadId });
    const parts: NonNullable<DirectUploadTicket["parts"]> = [];
    for (let offset = 0, number = 1; offset < size; offset += deps.uploads.partSize, number++) {
      const partSize = Math.min(deps.uploads.partSize, size - offset);
      parts.push({
        part_number: number,
        url: store.presign({ mode: "part", key: filePath, uploadId, partNumber: number }, expires),
        size: partSize,
      });
    }
    return {
      mode: "multipart",
      upload_url: `${store.baseUrl}/${filePath}`,
      content_type: contentType,
      file_path: filePath,
      upload_id: uploadId,
      parts,
    };
  }

  async function complete(req: http.IncomingMessage, note: Note): Promise<{ path: string; mimeType: string }> {
    const { user } = await authorised(req);
    const body = await readJsonObject(req);
    const filePath = textField(body, "file_path");
    note(uploadNote(body));
    const upload = ownUpload(filePath, user.id);
    if (upload.uploadId !== null) {
      const uploadId = textField(body, "upload_id");
      if (uploadId !== upload.uploadId) throw new HttpError(400, "invalid_request", "upload_id does not match");
      store.completeMultipart(uploadId, filePath, partsField(body));
    }
    const object = store.objects.get(filePath);
    if (object === undefined) throw new HttpError(400, "not_uploaded", "nothing was uploaded to this path");
    uploads.delete(filePath);
    return { path: filePath, mimeType: object.contentType };
  }

  async function abort(req: http.IncomingMessage, note: Note): Promise<Record<string, never>> {
    const { user } = await authorised(req);
    const body = await readJsonObject(req);
    const filePath = textField(body, "file_path");
    note(uploadNote(body));
    const upload = ownUpload(filePath, user.id);
    if (upload.uploadId !== null) store.abortMultipart(upload.uploadId);
    uploads.delete(filePath);
    return {};
  }

  const routes: Record<string, (req: http.IncomingMessage, note: Note) => Promise<unknown>> = {
    "GET /api/v1/users/me": async (req) => ownUser((await authorised(req)).user),
    "POST /api/v1/auth/refresh": async (req) => refresh(await readJsonObject(req)),
    "POST /api/v1/auth/logout": async (req) => {
      verifier.revoke((await authorised(req)).claims);
      return {};
    },
    "GET /api/v1/version/desktop": () => Promise.resolve({ release: deps.release() }),
    "POST /api/v1/files/presign": presign,
    "POST /api/v1/files/presign/direct": presignDirect,
    "POST /api/v1/files/upload/direct/complete": complete,
    "POST /api/v1/files/upload/direct/abort": abort,
  };

  return (req, res) => {
    const url = requestUrl(req);
    const route = routes[`${req.method ?? ""} ${url.pathname}`];
    let detail: Record<string, unknown> | undefined;
    const done = (status: number) =>
      log.add({
        server: "api",
        kind: "http",
        name: req.method ?? "",
        path: url.pathname + url.search,
        status,
        ...(detail === undefined ? {} : { detail }),
      });
    if (route === undefined) {
      done(sendError(res, new HttpError(404, "not_found", "no such endpoint")));
      return;
    }
    route(req, (noted) => {
      detail = noted;
    }).then(
      (body) => {
        sendJson(res, 200, body);
        done(200);
      },
      (error: unknown) => {
        const headers =
          error instanceof HttpError && error.status === 401
            ? { "WWW-Authenticate": 'Bearer error="invalid_token"' }
            : {};
        done(sendError(res, error, headers));
      },
    );
  };
}
