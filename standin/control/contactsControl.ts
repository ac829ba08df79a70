// The control functions behind the contact, call and meeting lists: bulk
// friends, recorded calls, and people entering and meetings ending, with the
// pushes the real server would send.
import { callLogView } from "../api/rpc/calls.ts";
import { RpcFault } from "../api/rpc/core.ts";
import type { Pusher } from "../api/rpc/core.ts";
import { endMeeting, enterMeeting } from "../api/rpc/meetings.ts";
import { HttpError } from "../lib/http.ts";
import { PERSONAL_TENANT_ID } from "../records.ts";
import { addFriendUsers } from "../world/bulkFriends.ts";
import { SEED } from "../world/seed.ts";
import { isPersonalTenant } from "../world/world.ts";
import type { World } from "../world/world.ts";
import type { StandinControl } from "./control.ts";

type ContactsControl = Pick<StandinControl, "addFriends" | "addCallLog" | "joinMeeting" | "endMeeting">;

function asHttp<T>(run: () => T): T {
  try {
    return run();
  } catch (error) {
    if (error instanceof RpcFault) throw new HttpError(error.code, error.reason ?? "rpc_error", error.message);
    throw error;
  }
}

function requireUser(world: World, userId: string, what: string): void {
  if (!world.users.has(userId)) throw new HttpError(404, "not_found", `no such user (${what})`);
}

export function contactsControl(world: World, push: Pusher): ContactsControl {
  return {
    addFriends: (count, userId = SEED.users.alice) => {
      requireUser(world, userId, "user_id");
      return addFriendUsers(world, count, userId);
    },
    addCallLog: (input) => {
      requireUser(world, input.callerId, "caller_id");
      requireUser(world, input.calleeId, "callee_id");
      if (input.callerId === input.calleeId)
        throw new HttpError(400, "invalid_request", "a call needs two different people");
      let tenantId = PERSONAL_TENANT_ID;
      if (input.tenantId !== undefined && !isPersonalTenant(input.tenantId)) {
        const tenant = world.tenants.get(input.tenantId.toLowerCase());
        if (tenant === undefined) throw new HttpError(404, "not_found", "no such workspace");
        if (!tenant.members.has(input.callerId) || !tenant.members.has(input.calleeId))
          throw new HttpError(400, "invalid_request", "both people must be members of the workspace");
        tenantId = tenant.id;
      }
      const endedAt = input.endedAt ?? world.now();
      const endedMs = Date.parse(endedAt);
      if (Number.isNaN(endedMs)) throw new HttpError(400, "invalid_request", "ended_at must be a time");
      const duration = input.durationSeconds ?? 0;
      const connected = input.connected ?? duration > 0;
      const row = world.callLogs.add({
        tenant_id: tenantId,
        caller_id: input.callerId,
        callee_id: input.calleeId,
        call_type: input.callType ?? "audio",
        connected_at: connected ? new Date(endedMs - duration * 1000).toISOString() : null,
        duration_seconds: connected ? duration : 0,
        ended_at: new Date(endedMs).toISOString(),
      });
      return callLogView(world, row);
    },
    joinMeeting: (meetingId, userId) => asHttp(() => enterMeeting(world, push, meetingId, userId)),
    endMeeting: (meetingId, reason = "host_left") => asHttp(() => endMeeting(world, push, meetingId, reason)),
  };
}
