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

/** The list as the control API set it: a meeting's `ice_servers` when it is a list, [] otherwise. */
export function meetingIceServers(world: World): IceServer[] {
  const answer = callSignalsOf(world).ice;
  return "ice_servers" in answer && Array.isArray(answer.ice_servers) ? (answer.ice_servers as IceServer[]) : [];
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
