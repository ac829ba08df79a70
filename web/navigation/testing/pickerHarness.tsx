// The people dialogs over a server whose every answer the test gives, in
// the order it chooses. Test-only: shipped code never imports this file.
import { act, type ReactNode } from "react";
import { vi } from "vitest";

import { AppContextProvider, createAppContext, type AppContext } from "../../app";
import { RealtimeClient } from "../../server/realtimeClient";
import { normalizeUser, type User } from "../../server/records";
import { StorageClient } from "../../server/storage";
import { RpcError } from "../../server/rpcCatalogue";
import type { RpcErrorBody } from "../../server/rpcError";

export interface PendingCall {
  method: string;
  params: Record<string, unknown>;
  answer(result: unknown): Promise<void>;
  refuse(error: Error): Promise<void>;
}

export interface DeferredServer {
  app: AppContext;
  calls: PendingCall[];
  /** The calls of one method, oldest first. */
  of(method: string): PendingCall[];
}

/** Lets the answers given so far reach the components. */
export async function settle(): Promise<void> {
  await act(async () => {
    await Promise.resolve();
  });
}

type Services = Parameters<typeof createAppContext>[0];

/** Services that reach nothing: no socket, no network, a cache that holds nothing. */
function offlineServices(): Services {
  return {
    realtime: new RealtimeClient(
      {
        openSocket: () => {
          throw new Error("no server in this test");
        },
      },
      null,
    ),
    fetch: () => Promise.reject(new Error("no network in this test")),
    // Every cache call finds nothing, whatever calls the cache grows.
    cache: new Proxy({}, { get: () => () => Promise.resolve([]) }) as Services["cache"],
    storage: new StorageClient(),
  };
}

export function deferredServer(): DeferredServer {
  const app = createAppContext(offlineServices());
  const calls: PendingCall[] = [];
  vi.spyOn(app.services.realtime, "rpc").mockImplementation(
    (method: string, params: unknown) =>
      new Promise((resolve, reject) => {
        calls.push({
          method,
          params: params as Record<string, unknown>,
          answer: async (result) => {
            resolve(result);
            await settle();
          },
          refuse: async (error) => {
            reject(error);
            await settle();
          },
        });
      }) as never,
  );
  return { app, calls, of: (method) => calls.filter((call) => call.method === method) };
}

export function withApp(app: AppContext, ui: ReactNode): ReactNode {
  return <AppContextProvider value={app}>{ui}</AppContextProvider>;
}

export function person(id: string, nickname: string, fields: Record<string, unknown> = {}): User {
  const user = normalizeUser({ id, nickname, ...fields });
  if (user === null) throw new Error("the fixture user did not normalise");
  return user;
}

export function refusal(body: RpcErrorBody): RpcError {
  return new RpcError(body);
}

export const ROOM_FULL = refusal({
  code: 403,
  message: "full",
  reason: "channel_full",
  details: { cap: 3, scope: "personal" },
});
