// The control API over HTTP, on a port of its own, for tests that run in
// another process than the stand-ins. Every route takes and answers JSON.
import http from "node:http";
import { accountControlRoutes } from "./accountControl.ts";
import { boardControlRoutes } from "./boardControl.ts";
import { callControlRoutes } from "./callControl.ts";
import type { ControlRoute } from "./route.ts";
import { HttpError, readJsonObject, requestUrl, sendError, sendJson } from "../lib/http.ts";
import type { AnyPushFrame, RpcErrorBody } from "../records.ts";
import type {
  CallLogInput,
  MessageFile,
  MethodRuleInput,
  ObjectPutRule,
  StandinControl,
  StorageFaultRule,
} from "./control.ts";
import { forwardingRoutes } from "./forwardingControl.ts";
import { openChatControlRoutes } from "./openChatControl.ts";

function text(body: Record<string, unknown>, key: string): string {
  const value = body[key];
  if (typeof value !== "string" || value === "") throw new HttpError(400, "invalid_request", `${key} is required`);
  return value;
}

function optionalText(body: Record<string, unknown>, key: string): string | undefined {
  const value = body[key];
  if (value === undefined || value === null) return undefined;
  if (typeof value !== "string") throw new HttpError(400, "invalid_request", `${key} must be a text`);
  return value;
}

function optionalNumber(body: Record<string, unknown>, key: string): number | undefined {
  const value = body[key];
  if (value === undefined || value === null) return undefined;
  if (typeof value !== "number" || !Number.isFinite(value) || value < 0)
    throw new HttpError(400, "invalid_request", `${key} must be a number`);
  return value;
}

function optionalBoolean(body: Record<string, unknown>, key: string): boolean | undefined {
  const value = body[key];
  if (value === undefined || value === null) return undefined;
  if (typeof value !== "boolean") throw new HttpError(400, "invalid_request", `${key} must be true or false`);
  return value;
}

function integerIn(body: Record<string, unknown>, key: string, min: number, max: number): number | undefined {
  const value = body[key];
  if (value === undefined || value === null) return undefined;
  if (typeof value !== "number" || !Number.isInteger(value) || value < min || value > max)
    throw new HttpError(400, "invalid_request", `${key} must be a whole number from ${min} to ${max}`);
  return value;
}

function storageFaultRule(body: Record<string, unknown>): StorageFaultRule {
  const times = integerIn(body, "times", 1, Number.MAX_SAFE_INTEGER);
  if (times === undefined) throw new HttpError(400, "invalid_request", "times is required");
  const rule: StorageFaultRule = { times };
  const pathContains = optionalText(body, "path_contains");
  const status = integerIn(body, "status", 400, 599);
  const chunkBytes = integerIn(body, "chunk_bytes", 1, 100 * 1024 * 1024);
  const chunkDelayMs = integerIn(body, "chunk_delay_ms", 0, 60_000);
  if (pathContains !== undefined) rule.pathContains = pathContains;
  if (status !== undefined) rule.status = status;
  if (chunkBytes !== undefined) rule.chunkBytes = chunkBytes;
  if (chunkDelayMs !== undefined) rule.chunkDelayMs = chunkDelayMs;
  return rule;
}

function base64Bytes(body: Record<string, unknown>, key: string): Buffer {
  const value = body[key];
  if (typeof value !== "string") throw new HttpError(400, "invalid_request", `${key} must be Base64 text`);
  return Buffer.from(value, "base64");
}

function messageFile(raw: unknown, index: number): MessageFile {
  if (typeof raw !== "object" || raw === null || Array.isArray(raw))
    throw new HttpError(400, "invalid_request", `files[${index}] must be an object`);
  const entry = raw as Record<string, unknown>;
  const file: MessageFile = {
    name: text(entry, "name"),
    contentType: text(entry, "content_type"),
    bytes: base64Bytes(entry, "base64"),
  };
  for (const key of ["width", "height", "duration"] as const) {
    const value = optionalNumber(entry, key);
    if (value !== undefined) file[key] = value;
  }
  const still = entry.thumbnail;
  if (still !== undefined && still !== null) {
    if (typeof still !== "object" || Array.isArray(still))
      throw new HttpError(400, "invalid_request", `files[${index}].thumbnail must be an object`);
    const thumb = still as Record<string, unknown>;
    file.thumbnail = {
      name: text(thumb, "name"),
      contentType: text(thumb, "content_type"),
      bytes: base64Bytes(thumb, "base64"),
    };
  }
  return file;
}

function objectPutRule(body: Record<string, unknown>): ObjectPutRule {
  const times = integerIn(body, "times", 1, Number.MAX_SAFE_INTEGER);
  if (times === undefined) throw new HttpError(400, "invalid_request", "times is required");
  const rule: ObjectPutRule = { times };
  const pathContains = optionalText(body, "path_contains");
  const partNumber = integerIn(body, "part_number", 1, 10_000);
  const status = integerIn(body, "status", 400, 599);
  const omitEtag = optionalBoolean(body, "omit_etag");
  const delayMs = integerIn(body, "delay_ms", 0, 600_000);
  if (pathContains !== undefined) rule.pathContains = pathContains;
  if (partNumber !== undefined) rule.partNumber = partNumber;
  if (status !== undefined) rule.status = status;
  if (omitEtag !== undefined) rule.omitEtag = omitEtag;
  if (delayMs !== undefined) rule.delayMs = delayMs;
  return rule;
}

function errorBody(value: unknown): RpcErrorBody | undefined {
  if (value === undefined || value === null) return undefined;
  if (typeof value !== "object" || Array.isArray(value))
    throw new HttpError(400, "invalid_request", "error must be an object");
  const raw = value as Record<string, unknown>;
  if (typeof raw.code !== "number" || typeof raw.message !== "string")
    throw new HttpError(400, "invalid_request", "error needs code and message");
  const body: RpcErrorBody = { code: raw.code, message: raw.message };
  // A mistyped reason or details would otherwise vanish and the client would see another error than intended.
  if (raw.reason !== undefined && raw.reason !== null) {
    if (typeof raw.reason !== "string") throw new HttpError(400, "invalid_request", "error.reason must be a text");
    body.reason = raw.reason;
  }
  if (raw.details !== undefined && raw.details !== null) {
    if (typeof raw.details !== "object" || Array.isArray(raw.details))
      throw new HttpError(400, "invalid_request", "error.details must be an object");
    body.details = raw.details as Record<string, unknown>;
  }
  return body;
}

function closeCode(value: unknown): number {
  // The codes a server may send in a close frame.
  if (
    typeof value === "number" &&
    Number.isInteger(value) &&
    ((value >= 1000 && value <= 1014 && ![1004, 1005, 1006].includes(value)) || (value >= 3000 && value <= 4999))
  ) {
    return value;
  }
  throw new HttpError(400, "invalid_request", "code must be a close code a server may send");
}

function refusalStatus(value: unknown): number {
  if (typeof value === "number" && Number.isInteger(value) && value >= 400 && value <= 599) return value;
  throw new HttpError(400, "invalid_request", "status must be an HTTP error status");
}

// An object key as the storage server looks it up: no leading "/", no
// empty, "." or ".." segment.
function storagePath(value: string): string {
  const segments = value.split("/");
  if (value === "" || segments.some((segment) => segment === "" || segment === "." || segment === ".."))
    throw new HttpError(400, "invalid_request", "path must be a storage path such as public/fonts/manifest.json");
  return value;
}

function callLogInput(body: Record<string, unknown>): CallLogInput {
  const input: CallLogInput = { callerId: text(body, "caller_id"), calleeId: text(body, "callee_id") };
  const callType = optionalText(body, "call_type");
  const duration = integerIn(body, "duration_seconds", 0, 86_400);
  const connected = optionalBoolean(body, "connected");
  const endedAt = optionalText(body, "ended_at");
  const tenantId = optionalText(body, "tenant_id");
  if (callType !== undefined) input.callType = callType;
  if (duration !== undefined) input.durationSeconds = duration;
  if (connected !== undefined) input.connected = connected;
  if (endedAt !== undefined) input.endedAt = endedAt;
  if (tenantId !== undefined) input.tenantId = tenantId;
  return input;
}

export function createControlServer(control: StandinControl): http.Server {
  const routes: Record<string, ControlRoute> = {
    "GET /log": (_body, url) => ({ entries: control.readLog(Number(url.searchParams.get("after") ?? 0) || 0) }),
    "DELETE /log": () => {
      control.clearLog();
      return {};
    },
    "POST /push": (body) => {
      const payload = body.payload ?? {};
      if (typeof payload !== "object" || payload === null || Array.isArray(payload))
        throw new HttpError(400, "invalid_request", "payload must be an object");
      const frame: AnyPushFrame = { type: text(body, "type"), payload: payload as Record<string, unknown> };
      return { sockets: control.injectPush(frame, optionalText(body, "user_id")) };
    },
    "POST /push/raw": (body) => {
      // Any text, the empty one included: malformed frames are the point.
      if (typeof body.text !== "string") throw new HttpError(400, "invalid_request", "text must be a text");
      return { sockets: control.injectRaw(body.text, optionalText(body, "user_id")) };
    },
    "POST /method": (body) => {
      const rule: MethodRuleInput = {};
      const delayMs = optionalNumber(body, "delay_ms");
      const error = errorBody(body.error);
      const times = optionalNumber(body, "times");
      if (delayMs !== undefined) rule.delayMs = delayMs;
      if (error !== undefined) rule.error = error;
      if (times !== undefined) rule.times = times;
      control.setMethodRule(text(body, "method"), rule);
      return {};
    },
    "DELETE /method": (_body, url) => {
      control.clearMethodRules(url.searchParams.get("method") ?? undefined);
      return {};
    },
    "POST /method/hold": (body) => {
      control.holdMethod(text(body, "method"), integerIn(body, "times", 1, Number.MAX_SAFE_INTEGER));
      return {};
    },
    "GET /method/held": () => ({ calls: control.heldCalls() }),
    "POST /method/release": (body) => ({
      released: control.releaseHeld(optionalText(body, "method"), optionalBoolean(body, "answer")),
    }),
    "POST /objects/fail": (body) => {
      control.failObjectPuts(objectPutRule(body));
      return {};
    },
    "DELETE /objects/fail": () => {
      control.clearObjectRules();
      return {};
    },
    "POST /objects/cors": (body) => {
      const enabled = optionalBoolean(body, "enabled");
      if (enabled === undefined) throw new HttpError(400, "invalid_request", "enabled is required");
      control.setObjectCors(enabled);
      return {};
    },
    "POST /storage/object": (body) => {
      const path = storagePath(text(body, "path"));
      if (typeof body.base64 !== "string") throw new HttpError(400, "invalid_request", "base64 must be a text");
      control.putStorageObject(path, text(body, "content_type"), Buffer.from(body.base64, "base64"));
      return {};
    },
    "POST /storage/fail": (body) => {
      control.failStorageGets(storageFaultRule(body));
      return {};
    },
    "DELETE /storage/fail": () => {
      control.clearStorageFaults();
      return {};
    },
    "POST /site/file": (body) => ({
      url: control.putSiteFile(text(body, "path"), text(body, "content_type"), base64Bytes(body, "base64")),
    }),
    "POST /message/files": (body) => {
      if (!Array.isArray(body.files)) throw new HttpError(400, "invalid_request", "files must be a list");
      const input = {
        channelId: text(body, "channel_id"),
        senderId: text(body, "sender_id"),
        files: body.files.map(messageFile),
        ...(optionalText(body, "type") === undefined ? {} : { type: text(body, "type") }),
        ...(optionalText(body, "content") === undefined ? {} : { content: text(body, "content") }),
      };
      return { message: control.storeMessageWithFiles(input) };
    },
    "DELETE /storage/object": (_body, url) => ({
      removed: control.removeStorageObject(storagePath(url.searchParams.get("path") ?? "")),
    }),
    "POST /socket/close": (body) => ({
      sockets: control.closeSockets(closeCode(body.code), optionalText(body, "reason"), optionalText(body, "user_id")),
    }),
    "POST /socket/drop": (body) => ({ sockets: control.dropSockets(optionalText(body, "user_id")) }),
    "POST /socket/refuse": (body) => {
      control.refuseSockets(body.status === null || body.status === undefined ? null : refusalStatus(body.status));
      return {};
    },
    "POST /device/approve": async (body) => {
      await control.approveDevice(text(body, "user_code"), optionalText(body, "user_id"));
      return {};
    },
    "GET /device/codes": () => ({ user_codes: control.issuedUserCodes() }),
    "POST /device/deny": async (body) => {
      await control.denyDevice(text(body, "user_code"));
      return {};
    },
    "POST /sign-in-user": (body) => {
      control.setSignInUser(optionalText(body, "user_id") ?? null);
      return {};
    },
    "POST /message": (body) => ({
      message: control.sendMessage(text(body, "channel_id"), text(body, "sender_id"), text(body, "content")),
    }),
    "POST /message/raw": (body) => {
      const metadata = body.metadata ?? null;
      if (metadata !== null && (typeof metadata !== "object" || Array.isArray(metadata)))
        throw new HttpError(400, "invalid_request", "metadata must be an object or null");
      return {
        message: control.storeRawMessage({
          channelId: text(body, "channel_id"),
          senderId: text(body, "sender_id"),
          type: text(body, "type"),
          content: optionalText(body, "content") ?? "",
          metadata: metadata as Record<string, unknown> | null,
        }),
      };
    },
    "POST /rpc": (body) => {
      const params = body.params ?? {};
      if (typeof params !== "object" || params === null || Array.isArray(params))
        throw new HttpError(400, "invalid_request", "params must be an object");
      return control.rpcAs(text(body, "user_id"), text(body, "method"), params as Record<string, unknown>);
    },
    "POST /world/channels": (body) => {
      const count = integerIn(body, "count", 1, 100_000);
      if (count === undefined) throw new HttpError(400, "invalid_request", "count is required");
      return { channel_ids: control.addGroupChannels(count, optionalText(body, "tenant_id")) };
    },
    "POST /world/friends": (body) => {
      const count = integerIn(body, "count", 1, 100_000);
      if (count === undefined) throw new HttpError(400, "invalid_request", "count is required");
      return { user_ids: control.addFriends(count, optionalText(body, "user_id")) };
    },
    "POST /world/call-logs": (body) => ({ call_log: control.addCallLog(callLogInput(body)) }),
    "POST /world/meetings/join": (body) => ({
      meeting: control.joinMeeting(text(body, "meeting_id"), text(body, "user_id")),
    }),
    "POST /world/meetings/end": (body) => {
      control.endMeeting(text(body, "meeting_id"), optionalText(body, "reason"));
      return {};
    },
    ...callControlRoutes(control),
    "POST /world/board-stats": (body) => {
      const boards = integerIn(body, "board_count", 0, 1_000_000) ?? 0;
      const articles = integerIn(body, "article_count", 0, 1_000_000) ?? 0;
      control.setChannelBoardStats(text(body, "channel_id"), boards, articles);
      return {};
    },
    "POST /pin-limit": (body) => {
      const limit = integerIn(body, "limit", 0, 10_000);
      if (limit === undefined) throw new HttpError(400, "invalid_request", "limit is required");
      control.setPinLimit(limit);
      return {};
    },
    "POST /release": (body) => {
      const release: Record<string, string> = {};
      for (const key of ["version", "min_version", "update_message", "update_url"]) {
        const value = optionalText(body, key);
        if (value !== undefined) release[key] = value;
      }
      return { release: control.setRelease(release) };
    },
    ...forwardingRoutes(control),
    ...openChatControlRoutes(control),
    ...boardControlRoutes(control),
    ...accountControlRoutes(control),
  };

  return http.createServer((req, res) => {
    const url = requestUrl(req);
    const route = routes[`${req.method ?? ""} ${url.pathname}`];
    if (route === undefined) {
      sendError(res, new HttpError(404, "not_found", "no such control route"));
      return;
    }
    readJsonObject(req)
      .then((body) => route(body, url))
      .then(
        (answer) => sendJson(res, 200, answer),
        (error: unknown) => sendError(res, error),
      );
  });
}
