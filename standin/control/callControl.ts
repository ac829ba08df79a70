// The control functions and routes behind one-to-one calls: which ICE server
// list `getIceServers` answers (any list, an empty or malformed one, or a
// refusal) and the connection reports clients have sent.
import { HttpError } from "../lib/http.ts";
import type { RpcErrorBody } from "../records.ts";
import { callSignalsOf, DEFAULT_ICE_ANSWER } from "../world/callSignals.ts";
import type { CallReport } from "../world/callSignals.ts";
import type { World } from "../world/world.ts";

import type { ControlRoute } from "./route.ts";

export type { CallReport } from "../world/callSignals.ts";

export interface CallControl {
  /** `getIceServers` answers `ice_servers` exactly as given from now on, whatever its shape; meetings carry it too when it is a list. */
  setIceServers(iceServers: unknown): void;
  /** `getIceServers` answers this error from now on (503 "ICE servers unavailable" when none is given). */
  failIceServers(error?: RpcErrorBody): void;
  /** Back to the empty list the stand-in starts with. */
  resetIceServers(): void;
  /** Every `reportCallConnected` so far, oldest first. */
  callReports(): CallReport[];
}

export function callControl(world: World): CallControl {
  const state = callSignalsOf(world);
  return {
    setIceServers: (iceServers) => {
      state.ice = { ice_servers: iceServers };
    },
    failIceServers: (error = { code: 503, message: "ICE servers unavailable" }) => {
      state.ice = { error };
    },
    resetIceServers: () => {
      state.ice = DEFAULT_ICE_ANSWER;
    },
    callReports: () => [...state.reports],
  };
}

function failure(body: Record<string, unknown>): RpcErrorBody | undefined {
  if (body.code === undefined && body.message === undefined) return undefined;
  const { code, message, reason } = body;
  if (typeof code !== "number" || !Number.isInteger(code) || typeof message !== "string")
    throw new HttpError(400, "invalid_request", "code must be a whole number and message a text");
  if (reason !== undefined && typeof reason !== "string")
    throw new HttpError(400, "invalid_request", "reason must be a text");
  return { code, message, ...(reason === undefined ? {} : { reason }) };
}

export function callControlRoutes(control: CallControl): Record<string, ControlRoute> {
  return {
    "POST /calls/ice-servers": (body) => {
      // Any JSON value: malformed lists are the point.
      if (!("ice_servers" in body)) throw new HttpError(400, "invalid_request", "ice_servers is required");
      control.setIceServers(body.ice_servers);
      return {};
    },
    "POST /calls/ice-servers/fail": (body) => {
      control.failIceServers(failure(body));
      return {};
    },
    "DELETE /calls/ice-servers": () => {
      control.resetIceServers();
      return {};
    },
    "GET /calls/reports": () => ({ reports: control.callReports() }),
  };
}
