// Test-only: a channel's history served to the page's real-time client over
// an in-page socket, paged as the server pages it, with calls a test can
// hold, a log of calls and pushes it can send. Never part of the program.
import { RealtimeClient, type SocketLike } from "../../../web/server/realtimeClient";

export interface WireMessage {
  id: string;
  channel_id: string;
  sender_id: string;
  sender: { id: string; nickname: string } | null;
  type: string;
  content: string;
  created_at: string;
  reply_to_id?: string | null;
  reply_to?: WireMessage | null;
  client_msg_id?: string;
}

/** A method's answer set by a test: a result, or a refusal with an error body. */
export type FakeAnswer = { result: unknown } | { error: { code: number; message: string } };

export interface FakeCall {
  method: string;
  params: Record<string, unknown>;
}

const PAGE = 50;
const SOCKET_OPEN = 1;

export function messageId(n: number): string {
  return `m${String(n).padStart(5, "0")}`;
}

/** One second apart, from the first of January 2026. */
export function timeOf(n: number): string {
  return new Date(Date.UTC(2026, 0, 1) + n * 1000).toISOString();
}

const PEOPLE = [
  { id: "u-bob", nickname: "Bob" },
  { id: "me", nickname: "Me" },
];

/** Message n: a few lines long every so often, so rows have their own heights. */
export function wireMessage(channelId: string, n: number, prefix = "text"): WireMessage {
  const sender = PEOPLE[Math.floor(n / 3) % 2];
  const long =
    n % 5 === 0 ? " and a longer line that wraps onto the next one in a narrow list".repeat(1 + (n % 3)) : "";
  return {
    id: messageId(n),
    channel_id: channelId,
    sender_id: sender.id,
    sender,
    type: "text",
    content: `${prefix} ${n}${long}`,
    created_at: timeOf(n),
  };
}

export class FakeChatServer {
  readonly calls: FakeCall[] = [];
  /** Frames the client sent without an answer wanted (typing signals), in order. */
  readonly frames: { type: string; payload: unknown }[] = [];
  messages: WireMessage[];
  private readonly held = new Map<string, (() => void)[]>();
  private readonly holding = new Set<string>();
  private readonly responders = new Map<string, (params: Record<string, unknown>) => unknown>();
  private socket: SocketLike | null = null;
  private readonly fixed = new Map<string, FakeAnswer>();

  constructor(
    readonly channelId: string,
    count: number,
  ) {
    this.messages = Array.from({ length: count }, (_, i) => wireMessage(channelId, i + 1));
  }

  /** The calls of `method` from now on wait until `release(method)`. */
  hold(method: string): void {
    this.holding.add(method);
  }

  /** Lets the held calls of `method` answer, and the next ones go through. */
  release(method: string): void {
    this.holding.delete(method);
    const gates = this.held.get(method) ?? [];
    this.held.delete(method);
    for (const open of gates) open();
  }

  /** From now on `method` answers this instead of its usual result. */
  answerWith(method: string, answer: FakeAnswer): void {
    this.fixed.set(method, answer);
  }

  callsOf(method: string): Record<string, unknown>[] {
    return this.calls.filter((call) => call.method === method).map((call) => call.params);
  }

  /** Answers `method` through `answer` from now on; a throw answers an error with its text. */
  respond(method: string, answer: (params: Record<string, unknown>) => unknown): void {
    this.responders.set(method, answer);
  }

  /** Sends a push frame to the page, as the server would. */
  push(frame: { type: string; payload: unknown }): void {
    this.deliver(frame);
  }

  /** Adds a message at the end of the history and pushes it. */
  pushNew(message: WireMessage): void {
    this.messages.push(message);
    this.deliver({ type: "message.new", payload: { message } });
  }

  client(): RealtimeClient {
    const client = new RealtimeClient(
      {
        wsUrl: "ws://in-page.invalid/ws",
        openSocket: () => this.open(),
        getValidAccessToken: () => Promise.resolve("token"),
        refreshAccessToken: () => Promise.resolve(null),
        getRefreshToken: () => null,
        clearTokens: () => Promise.resolve(),
        getDeviceId: () => "device",
        getAppVersion: () => Promise.resolve(null),
      },
      null,
    );
    client.connect("token");
    return client;
  }

  private open(): SocketLike {
    let readyState = 0;
    const socket: SocketLike = {
      get readyState() {
        return readyState;
      },
      onopen: null,
      onclose: null,
      onmessage: null,
      onerror: null,
      send: (data) => {
        const frame = JSON.parse(data) as { id?: string; method: string; params: Record<string, unknown> };
        if (frame.id === undefined) this.frames.push(frame as unknown as { type: string; payload: unknown });
        else void this.answer({ ...frame, id: frame.id });
      },
      close: () => {
        readyState = 3;
      },
    };
    this.socket = socket;
    setTimeout(() => {
      readyState = SOCKET_OPEN;
      socket.onopen?.();
    }, 0);
    return socket;
  }

  private deliver(frame: unknown): void {
    this.socket?.onmessage?.({ data: JSON.stringify(frame) });
  }

  private async answer(request: { id: string; method: string; params: Record<string, unknown> }): Promise<void> {
    const { id, method, params } = request;
    if (method !== "ping") this.calls.push({ method, params });
    if (this.holding.has(method)) {
      await new Promise<void>((resolve) => this.held.set(method, [...(this.held.get(method) ?? []), resolve]));
    }
    // A turn later, like a reply over the network.
    await new Promise((resolve) => setTimeout(resolve, 0));
    const fixed = this.fixed.get(method);
    if (fixed !== undefined) {
      if ("error" in fixed) this.deliver({ ns: "rpc", id, error: fixed.error });
      else this.deliver({ ns: "rpc", id, result: fixed.result });
      return;
    }
    const responder = this.responders.get(method);
    if (responder === undefined) {
      this.deliver({ ns: "rpc", id, result: this.result(method, params) });
      return;
    }
    try {
      this.deliver({ ns: "rpc", id, result: responder(params) });
    } catch (error) {
      this.deliver({ ns: "rpc", id, error: { code: 500, message: String(error) } });
    }
  }

  private result(method: string, params: Record<string, unknown>): unknown {
    switch (method) {
      case "getMessages":
        return { messages: this.page(params) };
      case "getDeletedMessages":
        return { message_ids: [], next_since: "", has_more: false };
      case "getPinnedMessages":
        return { pinned: [], can_pin: true };
      case "searchMessages":
        return { messages: this.search(params) };
      default:
        return {};
    }
  }

  /** The messages containing `q`, newest first, as many as `limit`. */
  private search(params: Record<string, unknown>): WireMessage[] {
    const query = typeof params.q === "string" ? params.q.toLowerCase() : "";
    return this.messages
      .filter((message) => query !== "" && message.content.toLowerCase().includes(query))
      .reverse()
      .slice(0, Number(params.limit ?? PAGE));
  }

  /** Plain and `before` pages newest first, `after` and `around` oldest first. */
  private page(params: Record<string, unknown>): WireMessage[] {
    const sorted = this.messages;
    const at = (id: unknown) => sorted.findIndex((message) => message.id === id);
    if (typeof params.before === "string")
      return sorted.slice(Math.max(0, at(params.before) - PAGE), at(params.before)).reverse();
    if (typeof params.after === "string") return sorted.slice(at(params.after) + 1, at(params.after) + 1 + PAGE);
    if (typeof params.around === "string") {
      const middle = at(params.around);
      return sorted.slice(Math.max(0, middle - PAGE / 2), middle + PAGE / 2);
    }
    return sorted.slice(-PAGE).reverse();
  }
}
