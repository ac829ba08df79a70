// A server whose every answer the test gives, in the order it chooses.
// Test-only: shipped code never imports this file.
import { vi } from "vitest";

import type { RpcCall } from "../../server/rpcCatalogue";

export interface PendingCall {
  method: string;
  params: unknown;
  answer(result: unknown): void;
  refuse(error: Error): void;
}

export interface DeferredServer {
  rpc: RpcCall;
  calls: PendingCall[];
  /** The call at `index`, once the code under test has made it (it may await something first). */
  call(index: number): Promise<PendingCall>;
}

export function deferredServer(): DeferredServer {
  const calls: PendingCall[] = [];
  const rpc = ((method: string, params: unknown) =>
    new Promise((resolve, reject) => {
      calls.push({ method, params, answer: resolve, refuse: reject });
    })) as RpcCall;
  const call = async (index: number) => {
    await vi.waitFor(() => {
      if (calls[index] === undefined) throw new Error(`no call ${index} yet`);
    });
    return calls[index];
  };
  return { rpc, calls, call };
}
