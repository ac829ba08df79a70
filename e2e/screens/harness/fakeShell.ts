// A test-only stand-in for the command bridge the shell injects
// (window.__SHELL_INTERNALS__), installed into a page before its scripts
// run. Commands answer from a table the test gives (and may change while
// the page runs); unknown commands fail with the shell's own error text.
// Calls are recorded; events are delivered to listeners like the shell's.
import type { Page } from "playwright-core";

import type { ShellInternals } from "../../../web/shell/internals";

export type FakeAnswer = { value: unknown } | { error: string };

export interface FakeShellConfig {
  /** The window label the page sees (default "main"). */
  label?: string;
  answers?: Record<string, FakeAnswer>;
}

export interface FakeCall {
  cmd: string;
  args: unknown;
  /** Byte count of an invokeBytes call's raw bytes. */
  bytes?: number;
}

interface FakeShellControl {
  calls: FakeCall[];
  answer(cmd: string, answer: FakeAnswer): void;
  emit(event: string, payload: unknown): void;
}

declare global {
  interface Window {
    __fakeShell?: FakeShellControl;
  }
}

// Runs in the page, serialised by Playwright: it must not use anything
// from outside its own body.
function installFakeShell(config: FakeShellConfig): void {
  const answers = new Map<string, FakeAnswer>(Object.entries(config.answers ?? {}));
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const calls: FakeCall[] = [];
  const settle = (cmd: string): Promise<unknown> => {
    const answer = answers.get(cmd);
    // The bridge rejects with the error text itself, not an Error.
    // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
    if (answer === undefined) return Promise.reject(`Command ${cmd} not found`);
    // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
    if ("error" in answer) return Promise.reject(answer.error);
    return Promise.resolve(structuredClone(answer.value));
  };
  const jsonArgs = (args: object | undefined): unknown => JSON.parse(JSON.stringify(args ?? {})) as unknown;
  const shell: ShellInternals = {
    invoke(cmd, args) {
      calls.push({ cmd, args: jsonArgs(args) });
      return settle(cmd);
    },
    invokeBytes(cmd, args, bytes) {
      const size = bytes === undefined ? 0 : bytes instanceof Blob ? bytes.size : bytes.byteLength;
      calls.push({ cmd, args: jsonArgs(args), bytes: size });
      return settle(cmd);
    },
    metadata: { currentWindow: { label: config.label ?? "main" } },
    listen(event, handler) {
      let set = listeners.get(event);
      if (set === undefined) {
        set = new Set();
        listeners.set(event, set);
      }
      set.add(handler);
      return Promise.resolve(() => {
        set.delete(handler);
      });
    },
  };
  window.__SHELL_INTERNALS__ = shell;
  window.__fakeShell = {
    calls,
    answer(cmd, answer) {
      answers.set(cmd, answer);
    },
    emit(event, payload) {
      for (const handler of [...(listeners.get(event) ?? [])]) handler(structuredClone(payload));
    },
  };
}

/** The test's side of a page's fake bridge. */
export class FakeShell {
  constructor(private readonly page: Page) {}

  static async install(page: Page, config: FakeShellConfig = {}): Promise<FakeShell> {
    await page.addInitScript(installFakeShell, config);
    return new FakeShell(page);
  }

  calls(): Promise<FakeCall[]> {
    return this.page.evaluate(() => window.__fakeShell?.calls ?? []);
  }

  answer(cmd: string, answer: FakeAnswer): Promise<void> {
    return this.page.evaluate(([c, a]) => window.__fakeShell?.answer(c, a), [cmd, answer] as const);
  }

  emit(event: string, payload: unknown): Promise<void> {
    return this.page.evaluate(([e, p]) => window.__fakeShell?.emit(e, p), [event, payload] as const);
  }
}
