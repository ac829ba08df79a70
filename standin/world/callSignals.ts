// What one-to-one calls leave behind on the server besides their history: the
// ICE server list that `getIceServers` answers (tests swap in lists, empty or
// malformed ones, or a failure) and the connection reports clients sent.
import type { IsoTime, RpcErrorBody, Uuid } from "../records.ts";
import type { World } from "./world.ts";

/** The answer of `getIceServers`: `ice_servers` exactly as given (any JSON value), or a refusal. */
export type IceAnswer = { ice_servers: unknown } | { error: RpcErrorBody };

export interface CallReport {
  user_id: Uuid;
  call_id: Uuid;
  ice_type: string;
  at: IsoTime;
}

export interface CallSignalState {
  ice: IceAnswer;
  /** Every `reportCallConnected`, oldest first. */
  reports: CallReport[];
}

/** No servers of our own: clients keep their stored list or their public fallback. */
export const DEFAULT_ICE_ANSWER: IceAnswer = { ice_servers: [] };

const states = new WeakMap<World, CallSignalState>();

export function callSignalsOf(world: World): CallSignalState {
  let state = states.get(world);
  if (state === undefined) {
    state = { ice: DEFAULT_ICE_ANSWER, reports: [] };
    states.set(world, state);
  }
  return state;
}
