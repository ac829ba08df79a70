// A small real-time client for tests: requests by id, collected pushes, and
// the close code of the socket.
import { randomUUID } from "node:crypto";
import { WebSocket } from "ws";
import type { AnyPushFrame, RpcErrorBody } from "../records.ts";

export interface Closed {
  code: number;
  reason: string;
  /** The handshake had completed before the close. */
  opened: boolean;
}

export class RpcAnswerError extends Error {
  readonly body: RpcErrorBody;

  constructor(body: RpcErrorBody) {
    super(`RPC Error ${body.code}: ${body.message}`);
    this.body = body;
  }
}

export class TestSocket {
  readonly pushes: AnyPushFrame[] = [];
  readonly closed: Promise<Closed>;
  private readonly ws: WebSocket;
  private readonly waiting = new Map<
    string,
    { resolve: (value: Record<string, unknown>) => void; reject: (error: Error) => void }
  >();
  private pushWaiters: (() => void)[] = [];
  private opened = false;

  private constructor(url: string) {
    this.ws = new WebSocket(url);
    this.ws.on("open", () => {
      this.opened = true;
    });
    this.closed = new Promise((resolve) => {
      this.ws.on("close", (code, reason) => resolve({ code, reason: reason.toString(), opened: this.opened }));
      this.ws.on("error", () => undefined);
    });
    this.ws.on("message", (data) => this.onMessage(Buffer.from(data as Buffer).toString("utf8")));
  }

  /** Connects and waits for the open, or for the close of a refused socket. */
  static async connect(url: string): Promise<TestSocket> {
    const socket = new TestSocket(url);
    await new Promise<void>((resolve) => {
      socket.ws.once("open", () => resolve());
      void socket.closed.then(() => resolve());
    });
    return socket;
  }

  get isOpen(): boolean {
    return this.ws.readyState === WebSocket.OPEN;
  }

  private onMessage(text: string): void {
    const frame = JSON.parse(text) as Record<string, unknown>;
    if (frame.ns === "rpc" && typeof frame.id === "string") {
      const waiter = this.waiting.get(frame.id);
      this.waiting.delete(frame.id);
      if (frame.error !== undefined) waiter?.reject(new RpcAnswerError(frame.error as RpcErrorBody));
      else waiter?.resolve((frame.result ?? {}) as Record<string, unknown>);
    } else if (typeof frame.type === "string") {
      this.pushes.push(frame as unknown as AnyPushFrame);
      for (const wake of this.pushWaiters) wake();
    }
  }

  request(method: string, params: Record<string, unknown> = {}): Promise<Record<string, unknown>> {
    const id = randomUUID();
    return new Promise((resolve, reject) => {
      this.waiting.set(id, { resolve, reject });
      this.ws.send(JSON.stringify({ ns: "rpc", id, method, params }));
    });
  }

  send(frame: Record<string, unknown>): void {
    this.ws.send(JSON.stringify(frame));
  }

  /** The first push of that type (collected earlier or still to come), within the timeout. */
  async push(type: string, timeoutMs = 3000): Promise<AnyPushFrame> {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const found = this.pushes.find((frame) => frame.type === type);
      if (found !== undefined) return found;
      const left = deadline - Date.now();
      if (left <= 0) throw new Error(`no "${type}" push within ${timeoutMs} ms`);
      await new Promise<void>((resolve) => {
        const timer = setTimeout(resolve, left);
        this.pushWaiters.push(() => {
          clearTimeout(timer);
          resolve();
        });
      });
      this.pushWaiters = [];
    }
  }

  pushesOf(type: string): AnyPushFrame[] {
    return this.pushes.filter((frame) => frame.type === type);
  }

  close(): void {
    this.ws.close();
  }
}

export function socketUrl(wsBase: string, query: Record<string, string>): string {
  return `${wsBase}?${new URLSearchParams(query).toString()}`;
}
