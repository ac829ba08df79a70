// An app context (not a bare rpc, as deferredServer.ts gives) whose server answers each call when the test says so, in
// the order the test chooses, so late and out-of-order answers can be
// played. Test-only: shipped code never imports this file.
import { act } from "react";

import { createAppContext, type AppContext } from "../../app";
import { fakeServices, scriptedRealtime } from "../../widgets/testing/fakeServices";
import { StorageClient } from "../../server/storage";

export interface PendingCall {
  method: string;
  params: unknown;
  /** Answers, and lets React apply what the answer changed. */
  answer(result: unknown): Promise<void>;
  refuse(error: Error): Promise<void>;
}

export interface DeferredServer {
  app: AppContext;
  calls: PendingCall[];
  callsOf(method: string): PendingCall[];
  /** The latest call of `method`; fails the test when there is none. */
  lastCall(method: string): PendingCall;
}

/** Runs `step` inside act and lets the promises it settles run their continuations. */
export function settle(step: () => void): Promise<void> {
  return act(() => Promise.resolve().then(step));
}

export function deferredServer(): DeferredServer {
  const calls: PendingCall[] = [];
  const rpc = (method: string, params: unknown) =>
    new Promise((resolve, reject) => {
      calls.push({
        method,
        params,
        answer: (result) => settle(() => resolve(result)),
        refuse: (error) => settle(() => reject(error)),
      });
    });
  const services = fakeServices({}, { realtime: scriptedRealtime(rpc), storage: StorageClient.client() });
  const callsOf = (method: string) => calls.filter((call) => call.method === method);
  return {
    app: createAppContext(services),
    calls,
    callsOf,
    lastCall(method) {
      const found = callsOf(method).at(-1);
      if (found === undefined) throw new Error(`no ${method} call`);
      return found;
    },
  };
}
