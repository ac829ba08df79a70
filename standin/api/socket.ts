// The real-time endpoint "/ws": authenticates the socket from its URL, then
// answers JSON-RPC requests, relays typing signals and call signalling, and
// fans pushes out to the sockets of the users concerned. A refused socket is
// refused after the handshake, with a close code the client can act on: 4001
// for a bad or expired token, 4426 for a client older than the minimum
// version, 1008 for anything else the policy forbids (no token, unknown
// account, someone else's device).
import http from "node:http";
import type { Duplex } from "node:stream";
import { WebSocket, WebSocketServer } from "ws";
import type { RawData } from "ws";
import type { CallLog } from "../lib/log.ts";
import type { ReleaseInfo } from "../options.ts";
import type {
  AnyPushFrame,
  RpcErrorBody,
  RpcMethodName,
  RpcPushes,
  RpcPushType,
  RpcResponseFrame,
  RpcResult,
  Uuid,
} from "../records.ts";
import { CallRelay } from "./callRelay.ts";
import { MeetingPresence } from "./meetingPresence.ts";
import { channelMemberIds } from "./rpc/core.ts";
import { Params, RpcFault } from "./rpc/core.ts";
import type { Pusher, RpcContext, RpcHandler } from "./rpc/core.ts";
import { ASYNC_METHODS, METHODS } from "./rpc/catalogue.ts";
import type { AccessTokenVerifier } from "./tokens.ts";
import type { World } from "../world/world.ts";

export const CLOSE_AUTH = 4001;
export const CLOSE_UPGRADE_REQUIRED = 4426;
export const CLOSE_POLICY = 1008;

export interface Session {
  ws: WebSocket;
  userId: Uuid;
  deviceId: string | null;
  appPlatform: string | null;
  appVersion: string | null;
  caps: string[];
  expiryTimer: NodeJS.Timeout;
}

/** A control rule for one method: answer later, or answer with an error instead. */
export interface MethodRule {
  delayMs: number;
  error: RpcErrorBody | null;
  /** Calls the rule still applies to; null = until cleared. */
  remaining: number | null;
}

/** A call parked by a hold rule: it has not run yet and its caller waits. */
interface HeldCall {
  session: Session;
  id: string;
  method: string;
  params: Record<string, unknown>;
  started: number;
}

export interface SessionFilter {
  userId?: Uuid;
}

/** -1, 0 or 1 as dotted version a is older than, equal to or newer than b. */
export function compareVersions(a: string, b: string): number {
  const left = a.split(".").map((part) => Number.parseInt(part, 10) || 0);
  const right = b.split(".").map((part) => Number.parseInt(part, 10) || 0);
  for (let i = 0; i < Math.max(left.length, right.length); i++) {
    const diff = (left[i] ?? 0) - (right[i] ?? 0);
    if (diff !== 0) return diff < 0 ? -1 : 1;
  }
  return 0;
}

function idsOf(payload: Record<string, unknown>): Record<string, unknown> {
  const ids: Record<string, unknown> = {};
  for (const key of ["channel_id", "message_id", "user_id", "tenant_id", "call_id", "meeting_id"])
    if (payload[key] !== undefined) ids[key] = payload[key];
  const message = payload.message;
  if (typeof message === "object" && message !== null && "id" in message) ids.message_id = message.id;
  const channel = payload.channel;
  if (typeof channel === "object" && channel !== null && "id" in channel) ids.channel_id = channel.id;
  return ids;
}

export interface SocketHubDeps {
  world: World;
  verifier: AccessTokenVerifier;
  log: CallLog;
  release: () => ReleaseInfo;
}

export class SocketHub implements Pusher {
  readonly sessions = new Set<Session>();
  private readonly rules = new Map<string, MethodRule>();
  /** Methods whose calls are parked, with the calls each rule still takes (null = until cleared). */
  private readonly holds = new Map<string, number | null>();
  private held: HeldCall[] = [];
  /** HTTP status that every upgrade request is answered with instead of the handshake; null = none. */
  private refusalStatus: number | null = null;
  // Large frames go compressed when the client offers it (both web engines
  // do): a 10,000-channel list is one 26 MB answer, and the client's socket
  // keeps a read buffer as large as the largest frame it ever received for as
  // long as it stays open. Small frames stay plain, so pushes keep leaving in
  // the tick that sends them; that needs no context takeover, since with it
  // every frame is compressed. The fastest level keeps the server's own time
  // for a large answer small.
  private readonly wss = new WebSocketServer({
    noServer: true,
    maxPayload: 4 * 1024 * 1024,
    perMessageDeflate: { threshold: 64 * 1024, serverNoContextTakeover: true, zlibDeflateOptions: { level: 1 } },
  });
  private readonly deps: SocketHubDeps;
  private readonly relay: CallRelay;
  private readonly presence: MeetingPresence;

  constructor(deps: SocketHubDeps) {
    this.deps = deps;
    this.presence = new MeetingPresence(deps.world, this, (userId, deviceId) =>
      [...this.sessions].some((session) => session.userId === userId && session.deviceId === deviceId),
    );
    this.relay = new CallRelay(deps.world, deps.log, {
      socketsOf: (userId) => [...this.sessions].filter((session) => session.userId === userId),
      deliver: (sessions, type, payload) => {
        const targets = new Set(sessions);
        const users = [...new Set([...targets].map((session) => session.userId))];
        return this.send(type, payload, (session) => targets.has(session), users);
      },
    });
  }

  /** Takes over the upgrade requests of the API server. */
  attach(server: http.Server): void {
    server.on("upgrade", (req: http.IncomingMessage, socket: Duplex, head: Buffer) => {
      const url = new URL(req.url ?? "/", "http://127.0.0.1");
      if (url.pathname !== "/ws") {
        socket.end("HTTP/1.1 404 Not Found\r\nConnection: close\r\n\r\n");
        return;
      }
      if (this.refusalStatus !== null) {
        const status = this.refusalStatus;
        this.deps.log.add({
          server: "ws",
          kind: "socket",
          name: "refused",
          path: url.pathname + url.search,
          status,
          detail: { reason: "upgrade refused" },
        });
        socket.end(`HTTP/1.1 ${status} ${http.STATUS_CODES[status] ?? ""}\r\nConnection: close\r\n\r\n`);
        return;
      }
      this.wss.handleUpgrade(req, socket, head, (ws) => void this.onConnection(ws, url));
    });
  }

  private async onConnection(ws: WebSocket, url: URL): Promise<void> {
    const { log, verifier, world } = this.deps;
    const early: string[] = [];
    const collect = (data: RawData) => early.push(rawText(data));
    ws.on("message", collect);
    const refuse = (code: number, reason: string) => {
      log.add({
        server: "ws",
        kind: "socket",
        name: "refused",
        path: url.pathname + url.search,
        status: code,
        detail: { reason },
      });
      ws.close(code, reason);
    };

    const query = url.searchParams;
    const token = query.get("token");
    if (token === null || token === "") return refuse(CLOSE_POLICY, "token required");
    const check = await verifier.check(token);
    if (!check.ok) return refuse(CLOSE_AUTH, check.reason === "expired" ? "token expired" : "invalid token");
    const userId = check.claims.sub;
    if (!world.users.has(userId)) return refuse(CLOSE_POLICY, "unknown account");
    const deviceId = query.get("device_id");
    const device = deviceId === null ? undefined : world.devices.get(deviceId);
    if (device !== undefined && device.user_id !== userId) return refuse(CLOSE_POLICY, "device of another account");
    const appVersion = query.get("app_version");
    if (appVersion !== null && compareVersions(appVersion, this.deps.release().min_version) < 0) {
      return refuse(CLOSE_UPGRADE_REQUIRED, "upgrade required");
    }
    if (ws.readyState !== WebSocket.OPEN) return;

    // Timers hold at most 2^31 - 1 ms; longer lifetimes are cut to that.
    const lifetimeMs = Math.min(2 ** 31 - 1, Math.max(0, check.claims.exp * 1000 - Date.now()));
    const session: Session = {
      ws,
      userId,
      deviceId,
      appPlatform: query.get("app_platform"),
      appVersion,
      caps: (query.get("caps") ?? "").split(",").filter((cap) => cap !== ""),
      expiryTimer: setTimeout(() => ws.close(CLOSE_AUTH, "token expired"), lifetimeMs),
    };
    this.sessions.add(session);
    log.add({
      server: "ws",
      kind: "socket",
      name: "open",
      path: url.pathname + url.search,
      detail: { user_id: userId },
    });
    ws.on("close", (code: number, reason: Buffer) => {
      clearTimeout(session.expiryTimer);
      this.sessions.delete(session);
      this.presence.socketClosed(session.userId, session.deviceId);
      log.add({
        server: "ws",
        kind: "socket",
        name: "closed",
        status: code,
        detail: { user_id: userId, reason: reason.toString() },
      });
    });
    ws.off("message", collect);
    ws.on("message", (data: RawData) => this.onFrame(session, rawText(data)));
    for (const text of early) this.onFrame(session, text);
  }

  private onFrame(session: Session, text: string): void {
    let frame: unknown;
    try {
      frame = JSON.parse(text);
    } catch {
      this.deps.log.add({ server: "ws", kind: "frame", name: "unparsable", detail: { length: text.length } });
      return;
    }
    if (typeof frame !== "object" || frame === null) return;
    const record = frame as Record<string, unknown>;
    if (record.ns === "rpc" && typeof record.id === "string" && typeof record.method === "string") {
      const params =
        typeof record.params === "object" && record.params !== null ? (record.params as Record<string, unknown>) : {};
      void this.onRequest(session, record.id, record.method, params);
    } else if (record.type === "typing.start" || record.type === "typing.stop") {
      this.onTyping(session, record.type === "typing.start", record.payload);
    } else if (typeof record.type === "string" && record.type.startsWith("call.")) {
      this.relay.onFrame(session, record.type, record.payload);
    } else if (typeof record.type === "string") {
      // Other fire-and-forget frames: recorded, not acted on.
      this.deps.log.add({ server: "ws", kind: "frame", name: record.type, detail: { user_id: session.userId } });
    }
  }

  private takeRule(method: string): MethodRule | undefined {
    const rule = this.rules.get(method);
    if (rule === undefined) return undefined;
    if (rule.remaining !== null) {
      rule.remaining -= 1;
      if (rule.remaining <= 0) this.rules.delete(method);
    }
    return rule;
  }

  private async onRequest(
    session: Session,
    id: string,
    method: string,
    params: Record<string, unknown>,
  ): Promise<void> {
    const started = Date.now();
    if (this.takeHold(method)) {
      this.held.push({ session, id, method, params, started });
      this.deps.log.add({
        server: "ws",
        kind: "frame",
        name: "held",
        detail: { user_id: session.userId, id, method },
      });
      return;
    }
    const rule = this.takeRule(method);
    if (rule !== undefined && rule.delayMs > 0) await new Promise((resolve) => setTimeout(resolve, rule.delayMs));
    this.run(session, id, method, params, started, rule, true);
  }

  private takeHold(method: string): boolean {
    if (!this.holds.has(method)) return false;
    const remaining = this.holds.get(method) ?? null;
    if (remaining !== null) {
      if (remaining <= 1) this.holds.delete(method);
      else this.holds.set(method, remaining - 1);
    }
    return true;
  }

  private run(
    session: Session,
    id: string,
    method: string,
    params: Record<string, unknown>,
    started: number,
    rule: MethodRule | undefined,
    reply: boolean,
  ): void {
    const handler = Object.hasOwn(METHODS, method) ? METHODS[method as RpcMethodName] : undefined;
    const slow = Object.hasOwn(ASYNC_METHODS, method) ? ASYNC_METHODS[method as RpcMethodName] : undefined;
    const ctx: RpcContext = { world: this.deps.world, userId: session.userId, deviceId: session.deviceId, push: this };
    const deliver = (answer: RpcResponseFrame, status: number) => {
      // Logged once the answer is on its way, so that the entry's time is when it left.
      const sent = reply && session.ws.readyState === WebSocket.OPEN;
      if (sent) session.ws.send(JSON.stringify(answer));
      this.deps.log.add({
        server: "ws",
        kind: "rpc",
        name: method,
        status,
        detail: {
          user_id: session.userId,
          id,
          params,
          ms: Date.now() - started,
          ...(sent ? {} : { unanswered: true }),
        },
      });
    };
    const refusal = (error: unknown) => {
      const fault =
        error instanceof RpcFault ? error : new RpcFault(500, error instanceof Error ? error.message : String(error));
      deliver({ ns: "rpc", id, error: fault.body() }, fault.code);
    };
    if (rule?.error != null) {
      deliver({ ns: "rpc", id, error: rule.error }, rule.error.code);
    } else if (handler !== undefined) {
      let result: Record<string, unknown>;
      try {
        result = handler(ctx, new Params(params)) ?? {};
      } catch (error) {
        refusal(error);
        return;
      }
      deliver({ ns: "rpc", id, result }, 0);
    } else if (slow !== undefined) {
      // Settles later; requests after it on the socket may be answered first.
      const settle = async (): Promise<Record<string, unknown>> => (await slow(ctx, new Params(params))) ?? {};
      settle().then((result) => deliver({ ns: "rpc", id, result }, 0), refusal);
    } else {
      deliver(
        { ns: "rpc", id, error: { code: 404, message: `Unknown method: ${method}`, reason: "unknown_method" } },
        404,
      );
    }
  }

  /**
   * Parks the next `times` calls of the method (every call when null) before
   * they run: the world does not change and the caller hears nothing until
   * `releaseHeld`.
   */
  holdMethod(method: string, times: number | null): void {
    this.holds.set(method, times);
  }

  /** The parked calls, oldest first. */
  heldCalls(): { method: string; userId: Uuid; id: string; params: Record<string, unknown> }[] {
    return this.held.map((call) => ({
      method: call.method,
      userId: call.session.userId,
      id: call.id,
      params: call.params,
    }));
  }

  /**
   * Ends the hold of the method (of every method when none is named) and
   * runs its parked calls in the order they came. With `answer` false they
   * run but their callers never hear back, as when an answer is lost on the
   * way; a caller whose socket has closed meanwhile never hears either way.
   * Answers how many calls ran.
   */
  releaseHeld(method?: string, answer = true): number {
    if (method === undefined) this.holds.clear();
    else this.holds.delete(method);
    const due = this.held.filter((call) => method === undefined || call.method === method);
    this.held = this.held.filter((call) => !due.includes(call));
    for (const call of due) this.run(call.session, call.id, call.method, call.params, call.started, undefined, answer);
    return due.length;
  }

  /**
   * Runs a method as a user, with no socket of theirs: the control API sends
   * as another user this way, so the world and the pushes change exactly as
   * for a call over the socket. Answers the result; a refusal throws its
   * `RpcFault`.
   */
  callAs<M extends RpcMethodName>(userId: Uuid, method: M, params: Record<string, unknown>): RpcResult<M> {
    const handler: RpcHandler<M> | undefined = METHODS[method];
    if (handler === undefined) throw new RpcFault(404, `Unknown method: ${method}`, "unknown_method");
    const ctx: RpcContext = { world: this.deps.world, userId, deviceId: null, push: this };
    let status = 0;
    try {
      return handler(ctx, new Params(params));
    } catch (error) {
      status = error instanceof RpcFault ? error.code : 500;
      throw error;
    } finally {
      this.deps.log.add({
        server: "ws",
        kind: "rpc",
        name: method,
        status,
        detail: { user_id: userId, via: "control", params },
      });
    }
  }

  private onTyping(session: Session, isTyping: boolean, payload: unknown): void {
    const channelId =
      typeof payload === "object" && payload !== null ? (payload as Record<string, unknown>).channel_id : undefined;
    if (typeof channelId !== "string") return;
    const channel = this.deps.world.channels.get(channelId);
    if (channel === undefined || !channel.members.has(session.userId)) return;
    const others = channelMemberIds(channel).filter((userId) => userId !== session.userId);
    const nickname = this.deps.world.users.get(session.userId)?.nickname ?? "";
    this.toUsers(others, "typing", { channel_id: channelId, user_id: session.userId, nickname, is_typing: isTyping });
  }

  toUsers<T extends RpcPushType>(userIds: Iterable<Uuid>, type: T, payload: RpcPushes[T]): void {
    const targets = new Set(userIds);
    this.send(type, payload, (session) => targets.has(session.userId), [...targets]);
  }

  /** Sends a push to every socket, or to those of one user. */
  inject(frame: AnyPushFrame, filter: SessionFilter = {}): number {
    return this.send(
      frame.type,
      frame.payload,
      (session) => matches(session, filter),
      filter.userId === undefined ? "all" : [filter.userId],
    );
  }

  private send(
    type: string,
    payload: Record<string, unknown>,
    pick: (session: Session) => boolean,
    users: Uuid[] | "all",
  ): number {
    const text = JSON.stringify({ type, payload } satisfies AnyPushFrame);
    let sent = 0;
    for (const session of this.sessions) {
      if (!pick(session) || session.ws.readyState !== WebSocket.OPEN) continue;
      session.ws.send(text);
      sent += 1;
    }
    if (type !== "typing")
      this.deps.log.add({
        server: "ws",
        kind: "push",
        name: type,
        detail: { users, sockets: sent, ...idsOf(payload) },
      });
    return sent;
  }

  /**
   * Sends a text frame as it stands, to every socket or to those of one user:
   * for frames no well-behaved server sends. Only its length is logged.
   */
  injectRaw(text: string, filter: SessionFilter = {}): number {
    let sent = 0;
    for (const session of this.sessions) {
      if (!matches(session, filter) || session.ws.readyState !== WebSocket.OPEN) continue;
      session.ws.send(text);
      sent += 1;
    }
    this.deps.log.add({
      server: "ws",
      kind: "push",
      name: "raw",
      detail: { users: filter.userId === undefined ? "all" : [filter.userId], sockets: sent, length: text.length },
    });
    return sent;
  }

  /** Closes matching sockets with a close frame carrying the code. */
  closeSockets(code: number, reason: string, filter: SessionFilter = {}): number {
    let count = 0;
    for (const session of this.sessions) {
      if (!matches(session, filter)) continue;
      session.ws.close(code, reason);
      count += 1;
    }
    return count;
  }

  /** Cuts matching sockets without a close frame, as a lost network would. */
  dropSockets(filter: SessionFilter = {}): number {
    let count = 0;
    for (const session of [...this.sessions]) {
      if (!matches(session, filter)) continue;
      session.ws.terminate();
      count += 1;
    }
    return count;
  }

  /**
   * Answers every upgrade request with that HTTP status from now on, as a
   * server that is down or overloaded would: no socket opens. Null accepts
   * them again.
   */
  refuseSockets(status: number | null): void {
    this.refusalStatus = status;
  }

  setRule(method: string, rule: MethodRule): void {
    this.rules.set(method, rule);
  }

  clearRules(method?: string): void {
    if (method === undefined) this.rules.clear();
    else this.rules.delete(method);
  }

  close(): void {
    this.presence.close();
    this.held = [];
    this.holds.clear();
    for (const session of this.sessions) {
      clearTimeout(session.expiryTimer);
      session.ws.terminate();
    }
    this.sessions.clear();
    this.wss.close();
  }
}

function matches(session: Session, filter: SessionFilter): boolean {
  return filter.userId === undefined || session.userId === filter.userId;
}

function rawText(data: RawData): string {
  if (Array.isArray(data)) return Buffer.concat(data).toString("utf8");
  return Buffer.from(data as ArrayBuffer).toString("utf8");
}
