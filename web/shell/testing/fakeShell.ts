// A stand-in for the bridge the shell injects, for unit tests of the page
// modules. Commands answer through handlers the test gives; events are
// delivered as the shell delivers them. Test-only: shipped code never
// imports this file.
import type { ShellBytes, ShellInternals } from "../internals";

export interface FakeCall {
  cmd: string;
  /** The arguments as the shell receives them (after the JSON trip). */
  args: Record<string, unknown>;
  /** The raw bytes of an invokeBytes call; undefined for invoke. */
  bytes?: Uint8Array;
}

/** Answers one command: a value, a promise of one, or a thrown error text. */
export type FakeHandler = (args: Record<string, unknown>, bytes: Uint8Array | undefined) => unknown;

async function bytesOf(bytes: ShellBytes | undefined): Promise<Uint8Array> {
  if (bytes === undefined) return new Uint8Array(0);
  if (bytes instanceof Blob) return new Uint8Array(await bytes.arrayBuffer());
  return new Uint8Array(bytes instanceof ArrayBuffer ? bytes.slice(0) : bytes.slice());
}

function jsonTrip(cmd: string, args: object | undefined): Record<string, unknown> {
  const text = JSON.stringify(args ?? {});
  const parsed: unknown = JSON.parse(text);
  if (typeof parsed !== "object" || parsed === null || Array.isArray(parsed)) {
    throw new Error(`arguments of ${cmd} are not a JSON object`);
  }
  return parsed as Record<string, unknown>;
}

export class FakeShell implements ShellInternals {
  readonly calls: FakeCall[] = [];
  readonly metadata: ShellInternals["metadata"];
  private readonly handlers = new Map<string, FakeHandler>();
  private readonly listeners = new Map<string, Set<(payload: unknown) => void>>();

  constructor(label = "main") {
    this.metadata = { currentWindow: { label } };
  }

  /** Answers `cmd` with `handler` from now on. */
  handle(cmd: string, handler: FakeHandler): this {
    this.handlers.set(cmd, handler);
    return this;
  }

  /** The calls of one command, in order. */
  callsOf(cmd: string): FakeCall[] {
    return this.calls.filter((call) => call.cmd === cmd);
  }

  invoke(cmd: string, args?: object): Promise<unknown> {
    return this.answer(cmd, jsonTrip(cmd, args), undefined);
  }

  async invokeBytes(cmd: string, args?: object, bytes?: ShellBytes): Promise<unknown> {
    const copied = jsonTrip(cmd, args);
    return this.answer(cmd, copied, await bytesOf(bytes));
  }

  /** The handler answers a ReadableStream (or throws an error text). */
  async invokeStream(cmd: string, args?: object): Promise<ReadableStream<Uint8Array>> {
    const answer = await this.answer(cmd, jsonTrip(cmd, args), undefined);
    if (answer instanceof ReadableStream) return answer as ReadableStream<Uint8Array>;
    throw new Error(`the fake handler of ${cmd} answered no stream`);
  }

  listen(event: string, handler: (payload: unknown) => void): Promise<() => void> {
    let set = this.listeners.get(event);
    if (set === undefined) this.listeners.set(event, (set = new Set()));
    const entry = (payload: unknown) => handler(payload);
    set.add(entry);
    return Promise.resolve(() => {
      set.delete(entry);
    });
  }

  /** Delivers an event to this page, as the shell does. */
  emit(event: string, payload: unknown): void {
    const copy: unknown = payload === undefined ? null : JSON.parse(JSON.stringify(payload));
    for (const handler of Array.from(this.listeners.get(event) ?? [])) handler(copy);
  }

  /** How many handlers listen to `event` now. */
  listenerCount(event: string): number {
    return this.listeners.get(event)?.size ?? 0;
  }

  private async answer(cmd: string, args: Record<string, unknown>, bytes: Uint8Array | undefined): Promise<unknown> {
    this.calls.push(bytes === undefined ? { cmd, args } : { cmd, args, bytes });
    const handler = this.handlers.get(cmd);
    // The shell's rejections are plain texts.
    // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
    if (handler === undefined) return Promise.reject(`Command ${cmd} not found`);
    return handler(args, bytes);
  }
}

/** Puts `shell` in place of the bridge; the returned function takes it away. */
export function installFakeShell(shell: FakeShell): () => void {
  Object.defineProperty(globalThis, "window", {
    value: { __SHELL_INTERNALS__: shell },
    configurable: true,
    writable: true,
  });
  return () => {
    Reflect.deleteProperty(globalThis, "window");
  };
}
