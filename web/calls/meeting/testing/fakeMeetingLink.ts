// The real-time link for the meeting controller's tests: answers per
// method (a value, an error, or a function of the params), a record of
// every call, and pushes sent on demand.
import type { PushFrame, RpcMethodName, RpcParams, RpcResult } from "../../../server/rpcCatalogue";
import type { MeetingLink } from "../meetingManager";

/** A value, an Error to reject with, or a function of the params answering either. */
type Answer = unknown;

export interface RecordedCall {
  method: RpcMethodName;
  params: unknown;
}

export class FakeMeetingLink implements MeetingLink {
  readonly calls: RecordedCall[] = [];
  private readonly answers = new Map<RpcMethodName, Answer[]>();
  private readonly fallback = new Map<RpcMethodName, Answer>();
  private readonly listeners = new Set<(push: PushFrame) => void>();

  /** Every later call of `method` answers `answer`. */
  answer(method: RpcMethodName, answer: Answer): this {
    this.fallback.set(method, answer);
    return this;
  }
  /** The next call of `method` answers `answer` (queued before the standing answer). */
  answerOnce(method: RpcMethodName, answer: Answer): this {
    const queue = this.answers.get(method) ?? [];
    queue.push(answer);
    this.answers.set(method, queue);
    return this;
  }

  rpc<M extends RpcMethodName>(method: M, params?: RpcParams<M>): Promise<RpcResult<M>> {
    this.calls.push({ method, params });
    const answer = this.answers.get(method)?.shift() ?? this.fallback.get(method) ?? {};
    try {
      const value = typeof answer === "function" ? (answer as (params: unknown) => unknown)(params) : answer;
      if (value instanceof Error) return Promise.reject(value);
      return Promise.resolve(value as RpcResult<M>);
    } catch (error) {
      return Promise.reject(error instanceof Error ? error : new Error(String(error)));
    }
  }

  onPush(listener: (push: PushFrame) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  get subscribed(): number {
    return this.listeners.size;
  }

  push(type: string, payload: unknown): void {
    for (const listener of [...this.listeners]) listener({ type, payload } as PushFrame);
  }

  /** The params of every call of `method`, in order. */
  paramsOf(method: RpcMethodName): unknown[] {
    return this.calls.filter((call) => call.method === method).map((call) => call.params);
  }
}
