// The one long-lived connection to the API server: JSON-RPC calls matched
// by id, server pushes fanned out to listeners, and a few fire-and-forget
// frames. Calls wait while the link is down, dead sockets are found with
// pings, and the link comes back by itself with back-off.
import {
  normalizeRpcErrorBody,
  RpcError,
  type ClientFrame,
  type PushFrame,
  type RpcMethodName,
  type RpcParams,
  type RpcResult,
} from "./rpcCatalogue";
import { insideShell, serverConfig } from "./serverConfig";
import { clearTokens, getDeviceId, getRefreshToken, getValidAccessToken, refreshAccessToken } from "./tokens";

export const RPC_TIMEOUT_MS = 30000;
export const PING_INTERVAL_MS = 30000;
export const PING_TIMEOUT_MS = 5000;
export const STALL_CHECK_MS = 4000;
export const CONNECT_TIMEOUT_MS = 12000;
const FIRST_RECONNECT_DELAY_MS = 1000;
const MAX_RECONNECT_DELAY_MS = 30000;
const PUSH_DEDUPE_MS = 5000;
const AUTH_CLOSE_CODES: ReadonlySet<number> = new Set([4001, 1008]);

const SOCKET_CONNECTING = 0;
const SOCKET_OPEN = 1;

export type ConnectionStatus = "disconnected" | "connecting" | "connected";

/** The part of a WebSocket the client uses. */
export interface SocketLike {
  readonly readyState: number;
  onopen: (() => void) | null;
  onclose: ((event: { code: number; reason: string }) => void) | null;
  onmessage: ((event: { data: unknown }) => void) | null;
  onerror: (() => void) | null;
  send(data: string): void;
  close(code?: number, reason?: string): void;
}

/** What the client needs from the rest of the program; replaced in tests. */
export interface RealtimeDeps {
  wsUrl: string;
  openSocket(url: string): SocketLike;
  getValidAccessToken(): Promise<string | null>;
  refreshAccessToken(): Promise<string | null>;
  getRefreshToken(): string | null;
  clearTokens(): Promise<void>;
  getDeviceId(): string | null;
  /** The shell's version, or null outside the shell or when it cannot say. */
  getAppVersion(): Promise<string | null>;
  randomId(): string;
}

interface RequestFrame {
  ns: "rpc";
  id: string;
  method: RpcMethodName;
  params: object;
}

interface PendingRpc {
  resolve(result: unknown): void;
  reject(error: Error): void;
  timer: ReturnType<typeof setTimeout>;
  message: RequestFrame;
  sent: boolean;
  stallTimer: ReturnType<typeof setTimeout> | null;
}

type Listener<T> = (value: T) => void;

function openBrowserSocket(url: string): SocketLike {
  const ws = new WebSocket(url);
  const socket: SocketLike = {
    get readyState() {
      return ws.readyState;
    },
    onopen: null,
    onclose: null,
    onmessage: null,
    onerror: null,
    send: (data) => ws.send(data),
    close: (code, reason) => ws.close(code, reason),
  };
  ws.onopen = () => socket.onopen?.();
  ws.onclose = (event) => socket.onclose?.({ code: event.code, reason: event.reason });
  ws.onmessage = (event: MessageEvent<unknown>) => socket.onmessage?.({ data: event.data });
  ws.onerror = () => socket.onerror?.();
  return socket;
}

async function shellVersion(): Promise<string | null> {
  if (!insideShell) return null;
  try {
    const app = await import("../shell/app");
    return await app.getVersion();
  } catch {
    return null;
  }
}

function defaultDeps(): RealtimeDeps {
  return {
    wsUrl: serverConfig.wsUrl,
    openSocket: openBrowserSocket,
    getValidAccessToken,
    refreshAccessToken,
    getRefreshToken,
    clearTokens,
    getDeviceId,
    getAppVersion: shellVersion,
    randomId: () => crypto.randomUUID(),
  };
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/**
 * The ids a push carries (top-level "id" and "*_id" members, and the id of
 * each record it holds), for the log: whole frames may hold message texts
 * and must not be written to the console.
 */
export function pushIds(payload: unknown): Record<string, string> {
  const ids: Record<string, string> = {};
  if (!isObject(payload)) return ids;
  for (const [key, value] of Object.entries(payload)) {
    if ((key === "id" || key.endsWith("_id")) && (typeof value === "string" || typeof value === "number")) {
      ids[key] = String(value);
    } else if (isObject(value) && (typeof value.id === "string" || typeof value.id === "number")) {
      ids[`${key}.id`] = String(value.id);
    }
  }
  return ids;
}

export class RealtimeClient {
  static readonly UPGRADE_REQUIRED_CLOSE_CODE = 4426;

  private ws: SocketLike | null = null;
  private readonly pendingRequests = new Map<string, PendingRpc>();
  private messageQueue: RequestFrame[] = [];
  private readonly pushHandlers: Listener<PushFrame>[] = [];
  private readonly statusHandlers: Listener<ConnectionStatus>[] = [];
  private readonly authFailHandlers: Listener<void>[] = [];
  /** Told whenever a sent request gets its answer or stops counting as sent. */
  private readonly answerWatchers = new Set<() => void>();
  private _status: ConnectionStatus = "disconnected";
  private reconnectTimer: ReturnType<typeof setTimeout> | null = null;
  private reconnectDelay = FIRST_RECONNECT_DELAY_MS;
  private reconnectAttempts = 0;
  private token: string | null = null;
  private refreshing = false;
  private readonly recentPushKeys = new Set<string>();
  private pingTimer: ReturnType<typeof setInterval> | null = null;
  private pinging = false;
  private upgradeRequired = false;
  private appVersion: string | null | undefined = undefined;
  private connectTimer: ReturnType<typeof setTimeout> | null = null;
  /** Bumped whenever a connect under way must be abandoned (disconnect, reconnect). */
  private connectGeneration = 0;
  /**
   * An authentication close came and no socket opened since. A second one
   * means the fresh token is refused as well: refreshing again at once would
   * loop, so it waits with the ordinary back-off instead.
   */
  private authClosedSinceOpen = false;
  private readonly deps: RealtimeDeps;

  constructor(deps: Partial<RealtimeDeps> = {}, resumeTarget: ResumeTarget | null = defaultResumeTarget()) {
    this.deps = { ...defaultDeps(), ...deps };
    if (resumeTarget !== null) this.listenForResume(resumeTarget);
  }

  get status(): ConnectionStatus {
    return this._status;
  }

  get isConnected(): boolean {
    return this._status === "connected" && this.ws?.readyState === SOCKET_OPEN;
  }

  connect(token: string): void {
    this.token = token;
    void this.doConnect();
  }

  reconnect(): void {
    if (this.token === null) return;
    this.connectGeneration += 1;
    this.discardSocket();
    this.stopPing();
    this.cancelReconnect();
    this.report("disconnected");
    this.requeueSentPending();
    this.reconnectDelay = FIRST_RECONNECT_DELAY_MS;
    void this.doConnect();
  }

  disconnect(): void {
    this.token = null;
    this.connectGeneration += 1;
    this.cancelReconnect();
    this.stopPing();
    this.discardSocket();
    this.report("disconnected");
    const pending = Array.from(this.pendingRequests.values());
    this.pendingRequests.clear();
    this.tellAnswerWatchers();
    for (const entry of pending) {
      clearTimeout(entry.timer);
      if (entry.stallTimer !== null) clearTimeout(entry.stallTimer);
      entry.reject(new Error("Disconnected"));
    }
  }

  rpc<M extends RpcMethodName>(method: M, params?: RpcParams<M>): Promise<RpcResult<M>> {
    return new Promise<RpcResult<M>>((resolve, reject) => {
      const id = this.deps.randomId();
      const message: RequestFrame = { ns: "rpc", id, method, params: params ?? {} };
      const timer = setTimeout(() => {
        const entry = this.pendingRequests.get(id);
        if (entry === undefined) return;
        this.pendingRequests.delete(id);
        this.tellAnswerWatchers();
        if (entry.stallTimer !== null) clearTimeout(entry.stallTimer);
        this.messageQueue = this.messageQueue.filter((frame) => frame.id !== id);
        reject(new Error(`RPC timeout: ${method}`));
      }, RPC_TIMEOUT_MS);
      this.pendingRequests.set(id, {
        // The answer is the server's JSON; its type is the catalogue's promise.
        resolve: (result) => resolve(result as RpcResult<M>),
        reject,
        timer,
        message,
        sent: false,
        stallTimer: null,
      });
      if (this.isConnected) {
        if (method === "ping" || !this.pinging) this.dispatch(id);
        else this.messageQueue.push(message);
        return;
      }
      this.messageQueue.push(message);
      if (this.token !== null && this._status !== "connecting") {
        this.cancelReconnect();
        this.reconnectDelay = FIRST_RECONNECT_DELAY_MS;
        void this.doConnect();
      }
    });
  }

  send(frame: ClientFrame): void {
    if (this.isConnected) this.ws?.send(JSON.stringify(frame));
  }

  onPush(listener: Listener<PushFrame>): () => void {
    return subscribe(this.pushHandlers, listener);
  }

  onStatusChange(listener: Listener<ConnectionStatus>): () => void {
    const unsubscribe = subscribe(this.statusHandlers, listener);
    listener(this._status);
    return unsubscribe;
  }

  onAuthFail(listener: Listener<void>): () => void {
    return subscribe(this.authFailHandlers, listener);
  }

  /**
   * Resolves once no request sent on the socket is still waiting for its
   * answer, or after `maxWaitMs`. A deliberate `reconnect()` sends such
   * requests again on the new socket; waiting first keeps a request that
   * must not run twice (redeeming an invite, say) from reaching the server
   * twice.
   */
  whenSentAnswered(maxWaitMs: number): Promise<void> {
    const waiting = () => Array.from(this.pendingRequests.values()).some((entry) => entry.sent);
    if (!waiting()) return Promise.resolve();
    return new Promise((resolve) => {
      const finish = () => {
        clearTimeout(deadline);
        this.answerWatchers.delete(check);
        resolve();
      };
      const check = () => {
        if (!waiting()) finish();
      };
      const deadline = setTimeout(finish, maxWaitMs);
      this.answerWatchers.add(check);
    });
  }

  private tellAnswerWatchers(): void {
    for (const watcher of Array.from(this.answerWatchers)) watcher();
  }

  markUpgradeRequired(): void {
    if (this.upgradeRequired) return;
    this.upgradeRequired = true;
    console.warn("[WS] this client is too old for the server: reconnection stops");
    this.cancelReconnect();
  }

  // -------------------------------------------------------------------------
  // Connecting

  private async doConnect(): Promise<void> {
    const state = this.ws?.readyState;
    if (state === SOCKET_OPEN || state === SOCKET_CONNECTING) return;
    if (this._status === "connecting" || this.upgradeRequired) return;
    const generation = this.connectGeneration;
    this.report("connecting");

    let token: string | null;
    try {
      token = await this.deps.getValidAccessToken();
    } catch {
      token = null;
    }
    if (generation !== this.connectGeneration) return;
    if (token === null) {
      if (this.deps.getRefreshToken() !== null) {
        console.warn("[WS] token refresh failed for now; a retry is scheduled");
        this.report("disconnected");
        this.scheduleReconnect();
      } else {
        console.error("[WS] the session has expired");
        await this.forceLogout();
      }
      return;
    }
    this.token = token;
    if (this.appVersion === undefined) {
      this.appVersion = await this.deps.getAppVersion().catch(() => null);
      if (generation !== this.connectGeneration) return;
    }
    if (this.upgradeRequired) return;

    const socket = this.deps.openSocket(this.buildUrl(token));
    this.ws = socket;
    this.connectTimer = setTimeout(() => {
      this.connectTimer = null;
      if (this.ws !== socket || socket.readyState !== SOCKET_CONNECTING) return;
      console.warn(`[WS] still connecting after ${CONNECT_TIMEOUT_MS} ms; giving up on this socket`);
      this.discardSocket();
      this.report("disconnected");
      this.scheduleReconnect();
    }, CONNECT_TIMEOUT_MS);
    socket.onopen = () => this.handleOpen();
    socket.onmessage = (event) => this.handleMessage(event.data);
    socket.onclose = (event) => this.handleClose(socket, event.code, event.reason);
    socket.onerror = () => {};
  }

  /** The socket address; every value is percent-encoded. Never logged: it holds the token. */
  buildUrl(token: string): string {
    const query = new URLSearchParams();
    query.set("token", token);
    const deviceId = this.deps.getDeviceId();
    if (deviceId !== null) query.set("device_id", deviceId);
    if (typeof this.appVersion === "string") {
      query.set("app_platform", "desktop");
      query.set("app_version", this.appVersion);
    }
    query.set("caps", "open_chat");
    return `${this.deps.wsUrl}?${query.toString()}`;
  }

  private handleOpen(): void {
    this.clearConnectTimer();
    this.report("connected");
    this.reconnectDelay = FIRST_RECONNECT_DELAY_MS;
    this.reconnectAttempts = 0;
    this.authClosedSinceOpen = false;
    this.startPing();
    this.flushQueue();
  }

  private handleClose(socket: SocketLike, code: number, reason: string): void {
    if (this.ws !== socket) return;
    this.clearConnectTimer();
    console.log(`WebSocket closed: code=${code}, reason=${reason}`);
    this.ws = null;
    this.stopPing();
    this.report("disconnected");
    if (code === RealtimeClient.UPGRADE_REQUIRED_CLOSE_CODE) {
      this.markUpgradeRequired();
    } else if (AUTH_CLOSE_CODES.has(code)) {
      if (this.authClosedSinceOpen) {
        console.warn("[WS] the server refused the renewed token too; waiting before the next try");
        this.scheduleReconnect();
      } else {
        this.authClosedSinceOpen = true;
        void this.handleTokenRefresh();
      }
    } else {
      this.scheduleReconnect();
    }
  }

  private async handleTokenRefresh(): Promise<void> {
    if (this.refreshing) return;
    this.refreshing = true;
    let token: string | null;
    try {
      token = await this.deps.refreshAccessToken();
    } catch {
      token = null;
    }
    this.refreshing = false;
    if (this.token === null) return;
    if (token !== null) {
      this.token = token;
      void this.doConnect();
    } else if (this.deps.getRefreshToken() !== null) {
      console.warn("[WS] token refresh failed for now; a retry is scheduled");
      this.scheduleReconnect();
    } else {
      await this.forceLogout();
    }
  }

  private async forceLogout(): Promise<void> {
    this.disconnect();
    await this.deps.clearTokens();
    for (const listener of Array.from(this.authFailHandlers)) listener();
  }

  private scheduleReconnect(): void {
    if (this.token === null || this.upgradeRequired) return;
    this.reconnectAttempts += 1;
    this.cancelReconnect();
    console.log(`[WS] reconnect attempt ${this.reconnectAttempts} in ${this.reconnectDelay} ms`);
    this.reconnectTimer = setTimeout(() => {
      this.reconnectTimer = null;
      void this.doConnect();
    }, this.reconnectDelay);
    this.reconnectDelay = Math.min(this.reconnectDelay * 2, MAX_RECONNECT_DELAY_MS);
  }

  private cancelReconnect(): void {
    if (this.reconnectTimer !== null) clearTimeout(this.reconnectTimer);
    this.reconnectTimer = null;
  }

  private clearConnectTimer(): void {
    if (this.connectTimer !== null) clearTimeout(this.connectTimer);
    this.connectTimer = null;
  }

  /** Forgets the socket without running its close handling. */
  private discardSocket(): void {
    this.clearConnectTimer();
    const socket = this.ws;
    this.ws = null;
    if (socket === null) return;
    socket.onopen = null;
    socket.onclose = null;
    socket.onmessage = null;
    socket.onerror = null;
    try {
      socket.close();
    } catch {
      // Closing a socket that never opened may throw; it is gone either way.
    }
  }

  private report(status: ConnectionStatus): void {
    this._status = status;
    for (const listener of Array.from(this.statusHandlers)) listener(status);
  }

  // -------------------------------------------------------------------------
  // Resume and liveness

  private listenForResume(target: ResumeTarget): void {
    target.window.addEventListener("online", () => this.onResume("online"));
    target.window.addEventListener("focus", () => this.onResume("focus"));
    target.document?.addEventListener("visibilitychange", () => {
      if (target.document?.visibilityState === "visible") this.onResume("visible");
    });
  }

  onResume(trigger: string): void {
    if (this.token === null) return;
    if (this.isConnected) {
      this.checkLiveness();
      return;
    }
    console.log(`[WS] ${trigger}: connecting now`);
    this.cancelReconnect();
    this.reconnectDelay = FIRST_RECONNECT_DELAY_MS;
    void this.doConnect();
  }

  private startPing(): void {
    this.stopPing();
    this.pingTimer = setInterval(() => this.checkLiveness(), PING_INTERVAL_MS);
  }

  private stopPing(): void {
    if (this.pingTimer !== null) clearInterval(this.pingTimer);
    this.pingTimer = null;
    this.pinging = false;
  }

  private checkLiveness(): void {
    if (this.pinging || !this.isConnected) return;
    this.pinging = true;
    const socket = this.ws;
    let settled = false;
    const deadline = setTimeout(() => {
      if (settled) return;
      settled = true;
      if (this.ws !== socket) return;
      console.warn(`[WS] no answer to a ping within ${PING_TIMEOUT_MS} ms; the socket is dead`);
      this.discardSocket();
      this.stopPing();
      this.report("disconnected");
      this.requeueSentPending();
      this.reconnectDelay = FIRST_RECONNECT_DELAY_MS;
      void this.doConnect();
    }, PING_TIMEOUT_MS);
    // Any answer, an error included, shows the link is alive.
    const alive = () => {
      if (settled) return;
      settled = true;
      clearTimeout(deadline);
      if (this.ws !== socket) return;
      this.pinging = false;
      this.flushQueue();
    };
    this.rpc("ping").then(alive, alive);
  }

  // -------------------------------------------------------------------------
  // Requests

  private dispatch(id: string): void {
    const entry = this.pendingRequests.get(id);
    const socket = this.ws;
    if (entry === undefined || socket === null || socket.readyState !== SOCKET_OPEN) return;
    socket.send(JSON.stringify(entry.message));
    entry.sent = true;
    if (entry.message.method === "ping") return;
    entry.stallTimer = setTimeout(() => {
      entry.stallTimer = null;
      if (this.pendingRequests.has(id)) this.checkLiveness();
    }, STALL_CHECK_MS);
  }

  private flushQueue(): void {
    while (this.messageQueue.length > 0 && this.ws?.readyState === SOCKET_OPEN) {
      const frame = this.messageQueue.shift();
      if (frame === undefined) break;
      if (this.pendingRequests.has(frame.id)) this.dispatch(frame.id);
      else console.debug(`[RPC] drop stale queued request: ${frame.method} (already timed out)`);
    }
  }

  private requeueSentPending(): void {
    const again: RequestFrame[] = [];
    for (const entry of this.pendingRequests.values()) {
      if (!entry.sent) continue;
      if (entry.stallTimer !== null) clearTimeout(entry.stallTimer);
      entry.stallTimer = null;
      entry.sent = false;
      if (entry.message.method !== "ping") again.push(entry.message);
    }
    this.messageQueue = [...again, ...this.messageQueue];
    this.tellAnswerWatchers();
  }

  // -------------------------------------------------------------------------
  // Incoming frames

  private handleMessage(data: unknown): void {
    let frame: unknown;
    try {
      frame = JSON.parse(String(data));
    } catch {
      console.warn("Failed to parse WebSocket message");
      return;
    }
    if (!isObject(frame)) return;
    if (frame.ns === "rpc" && "id" in frame) {
      this.handleAnswer(frame);
    } else if (typeof frame.type === "string") {
      if (frame.type !== "typing") console.log("[WS] push received:", frame.type, pushIds(frame.payload));
      this.handlePush(frame);
    }
  }

  private handleAnswer(frame: Record<string, unknown>): void {
    const id = typeof frame.id === "string" ? frame.id : String(frame.id);
    const entry = this.pendingRequests.get(id);
    if (entry === undefined) return;
    this.pendingRequests.delete(id);
    this.tellAnswerWatchers();
    clearTimeout(entry.timer);
    if (entry.stallTimer !== null) clearTimeout(entry.stallTimer);
    if (frame.error !== undefined && frame.error !== null) {
      entry.reject(new RpcError(normalizeRpcErrorBody(frame.error)));
      return;
    }
    const result: unknown = frame.result;
    // Every false-like result (absent, null, 0, "") reads as an empty object.
    entry.resolve(result || {});
  }

  private handlePush(frame: Record<string, unknown>): void {
    const key = JSON.stringify(frame);
    if (this.recentPushKeys.has(key)) return;
    this.recentPushKeys.add(key);
    setTimeout(() => this.recentPushKeys.delete(key), PUSH_DEDUPE_MS);
    // The type is the server's; listeners switch on it.
    const push = frame as unknown as PushFrame;
    for (const listener of Array.from(this.pushHandlers)) listener(push);
  }
}

/** Where resume events come from: the window and its document. */
export interface ResumeTarget {
  window: Pick<EventTarget, "addEventListener">;
  document?: Pick<EventTarget, "addEventListener"> & { visibilityState: string };
}

function defaultResumeTarget(): ResumeTarget | null {
  if (typeof window === "undefined" || typeof window.addEventListener !== "function") return null;
  return typeof document === "undefined" ? { window } : { window, document };
}

function subscribe<T>(list: Listener<T>[], listener: Listener<T>): () => void {
  list.push(listener);
  return () => {
    const index = list.indexOf(listener);
    if (index >= 0) list.splice(index, 1);
  };
}

/** The one client of the page. */
export const realtimeClient = new RealtimeClient();
