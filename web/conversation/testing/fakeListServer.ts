// A channel's history as the server pages it, and a cache in memory, for
// the conversation store's tests. A method can be held so that a test acts
// while its answer is awaited. Test-only.
import type { CachedMessage, MessageToCache } from "../../server/localCache";
import type { Message } from "../../server/records";
import type { ListCache, ListMethod, ListRpc } from "../listServer";
import { compareMessages, MESSAGE_PAGE_SIZE } from "../messageList";

interface Call {
  method: ListMethod;
  params: Record<string, unknown>;
}

type Answer = (params: Record<string, unknown>) => unknown;

export class FakeListServer {
  /** The stored history, any order. */
  messages: Message[] = [];
  readonly calls: Call[] = [];
  /** Answers that replace the paging for a method, taken in turn. */
  readonly scripted = new Map<ListMethod, Answer[]>();
  private readonly held = new Map<ListMethod, Promise<void>[]>();

  readonly rpc: ListRpc = ((method: ListMethod, params: Record<string, unknown>) =>
    this.answer(method, params)) as ListRpc;

  /** The next call of `method` waits until the returned function is called. */
  hold(method: ListMethod): () => Promise<void> {
    let release = () => {};
    const gate = new Promise<void>((resolve) => {
      release = resolve;
    });
    this.held.set(method, [...(this.held.get(method) ?? []), gate]);
    return async () => {
      release();
      // Lets the held call's continuation run before the test goes on.
      for (let turn = 0; turn < 20; turn += 1) await Promise.resolve();
    };
  }

  script(method: ListMethod, ...answers: Answer[]): void {
    this.scripted.set(method, [...(this.scripted.get(method) ?? []), ...answers]);
  }

  callsOf(method: ListMethod): Record<string, unknown>[] {
    return this.calls.filter((call) => call.method === method).map((call) => call.params);
  }

  private async answer(method: ListMethod, params: Record<string, unknown>): Promise<unknown> {
    this.calls.push({ method, params });
    const gate = this.held.get(method)?.shift();
    if (gate !== undefined) await gate;
    const scripted = this.scripted.get(method)?.shift();
    if (scripted !== undefined) return scripted(params);
    if (method === "getMessages") return { messages: this.page(params) };
    if (method === "getDeletedMessages") return { message_ids: [], next_since: "", has_more: false };
    if (method === "getPinnedMessages") return { pinned: [], can_pin: true };
    return {};
  }

  /** Plain and `before` pages newest first, `after` and `around` oldest first, as the server does. */
  page(params: Record<string, unknown>): Message[] {
    const sorted = [...this.messages].sort(compareMessages);
    const at = (id: unknown) => sorted.findIndex((message) => message.id === id);
    if (typeof params.before === "string")
      return sorted.slice(Math.max(0, at(params.before) - MESSAGE_PAGE_SIZE), at(params.before)).reverse();
    if (typeof params.after === "string")
      return sorted.slice(at(params.after) + 1, at(params.after) + 1 + MESSAGE_PAGE_SIZE);
    if (typeof params.around === "string") {
      const middle = at(params.around);
      return sorted.slice(Math.max(0, middle - 25), middle + 25);
    }
    return sorted.slice(-MESSAGE_PAGE_SIZE).reverse();
  }
}

export class MemoryListCache implements ListCache {
  readonly rows = new Map<string, MessageToCache>();
  readonly deleted: string[] = [];

  loadCachedMessages = (channelId: string, limit = 50): Promise<CachedMessage[]> => {
    const rows = [...this.rows.values()]
      .filter((row) => row.channel_id === channelId)
      .sort((a, b) => (a.created_at < b.created_at ? -1 : 1));
    return Promise.resolve(rows.slice(-limit).map((row) => ({ content: "", ...row })));
  };

  saveCachedMessages = (messages: readonly MessageToCache[]): Promise<void> => {
    for (const message of messages) this.rows.set(message.id, message);
    return Promise.resolve();
  };

  deleteCachedMessage = (messageId: string): Promise<void> => {
    this.deleted.push(messageId);
    this.rows.delete(messageId);
    return Promise.resolve();
  };
}
