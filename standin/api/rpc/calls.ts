// Call history: the one-to-one calls of a workspace that the user made or
// received, newest first.
import type { CallLog } from "../../records.ts";
import type { CallLogRow } from "../../world/calls.ts";
import { snapshotOf } from "../../world/views.ts";
import type { World } from "../../world/world.ts";
import { tenantOf } from "./channels.ts";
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

export const callMethods: RpcHandlers = { getCallLogs };
