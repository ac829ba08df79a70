// Call history (the one-to-one calls of a workspace that the user made or
// received, newest first), the ICE server list handed to calls and meetings,
// and the reports clients make once a call's media path is up.
import type { CallLog, IceServer, RpcResult } from "../../records.ts";
import { callSignalsOf } from "../../world/callSignals.ts";
import type { CallLogRow } from "../../world/calls.ts";
import { snapshotOf } from "../../world/views.ts";
import type { World } from "../../world/world.ts";
import { tenantOf } from "./channels.ts";
import { RpcFault } from "./core.ts";
import type { Params, RpcContext, RpcHandlers } from "./core.ts";

export function callLogView(world: World, row: CallLogRow): CallLog {
  const view: CallLog = {
    id: row.id,
    caller_id: row.caller_id,
    caller: snapshotOf(world, row.caller_id),
    callee: snapshotOf(world, row.callee_id),
    call_type: row.call_type,
    duration_seconds: row.duration_seconds,
    ended_at: row.ended_at,
  };
  if (row.connected_at !== null) view.connected_at = row.connected_at;
  return view;
}

function getCallLogs(ctx: RpcContext, params: Params): { call_logs: CallLog[] } {
  const tenantId = tenantOf(ctx, params.optionalText("tenant_id"));
  const limit = Math.max(1, Math.min(100, Math.floor(params.number("limit", 30))));
  return { call_logs: ctx.world.callLogs.of(ctx.userId, tenantId, limit).map((row) => callLogView(ctx.world, row)) };
}

const ICE_SCHEMES = ["stun:", "turn:", "turns:"];

function isIceUrl(url: unknown): url is string {
  return typeof url === "string" && ICE_SCHEMES.some((scheme) => url.toLowerCase().startsWith(scheme));
}

/**
 * The usable entries of an ICE list, as a meeting record carries them: only
 * STUN and TURN URLs (a peer connection refuses any other scheme), entries
 * left without one dropped, a credential only beside a user name.
 */
export function usableIceServers(list: unknown): IceServer[] {
  if (!Array.isArray(list)) return [];
  const out: IceServer[] = [];
  for (const entry of list as unknown[]) {
    if (typeof entry !== "object" || entry === null) continue;
    const { urls, username, credential } = entry as Record<string, unknown>;
    const kept = (Array.isArray(urls) ? (urls as unknown[]) : [urls]).filter(isIceUrl);
    if (kept.length === 0) continue;
    const server: IceServer = { urls: kept };
    if (typeof username === "string" && username !== "") {
      server.username = username;
      if (typeof credential === "string") server.credential = credential;
    }
    out.push(server);
  }
  return out;
}

/** The list as the control API set it, malformed entries and all: clients must cope. */
function getIceServers(ctx: RpcContext): RpcResult<"getIceServers"> {
  const answer = callSignalsOf(ctx.world).ice;
  if ("error" in answer) {
    const { code, message, reason, details } = answer.error;
    throw new RpcFault(code, message, reason, details);
  }
  return { ice_servers: answer.ice_servers as RpcResult<"getIceServers">["ice_servers"] };
}

function reportCallConnected(ctx: RpcContext, params: Params): Record<string, never> {
  callSignalsOf(ctx.world).reports.push({
    user_id: ctx.userId,
    call_id: params.id("call_id"),
    ice_type: params.optionalText("ice_type") ?? "",
    at: ctx.world.now(),
  });
  return {};
}

export const callMethods: RpcHandlers = { getCallLogs, getIceServers, reportCallConnected };
