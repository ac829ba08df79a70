// Meetings as the calls tab and the new-meeting dialog see them: the live
// and recent meetings of a workspace that concern the user, and starting one
// with invitations. Joining with media is not played here; the control API
// puts people into a meeting and ends it.
import type { Meeting, MeetingSummary, Uuid, Wire } from "../../records.ts";
import { PERSONAL_TENANT_ID } from "../../records.ts";
import { displayCode, PERSONAL_MEETING_CAP, WORKSPACE_MEETING_CAP } from "../../world/meetings.ts";
import type { MeetingRow } from "../../world/meetings.ts";
import type { World } from "../../world/world.ts";
import { tenantOf } from "./channels.ts";
import { forbidden, notFound, RpcFault } from "./core.ts";
import type { Params, Pusher, RpcContext, RpcHandlers } from "./core.ts";

const TRACK_NAMES = ["mic", "cam"];
const RECENT_LIMIT = 20;

function nickname(world: World, userId: Uuid): string {
  return world.users.get(userId)?.nickname ?? "";
}

export function meetingView(world: World, row: MeetingRow): Meeting {
  return {
    id: row.id,
    title: row.title,
    code: row.code,
    code_display: displayCode(row.code),
    host_id: row.host_id,
    tenant_id: row.tenant_id,
    created_at: row.created_at,
    max_participants: row.max_participants,
    track_names: [...TRACK_NAMES],
    participants: [...row.present].map((userId) => {
      const user = world.users.get(userId);
      return {
        id: userId,
        display_name: user?.nickname ?? "",
        avatar_url: user?.avatar_url ?? null,
        guest: false,
        session_id: "",
        mic_on: true,
        cam_on: true,
      };
    }),
    pending: [],
    ice_servers: [],
  };
}

function liveSummary(world: World, row: MeetingRow, viewerId: Uuid): Wire<MeetingSummary> {
  const invitedOnly = row.invitees.has(viewerId) && !row.present.has(viewerId);
  return {
    id: row.id,
    title: row.title,
    source: row.host_id === viewerId ? "host" : invitedOnly ? "invited" : "participant",
    host_name: nickname(world, row.host_id),
    participant_count: row.present.size,
  };
}

function recentSummary(world: World, row: MeetingRow, viewerId: Uuid): Wire<MeetingSummary> {
  const ended = row.ended_at ?? row.created_at;
  const others = [...world.meetings.involved(row)].filter((userId) => userId !== viewerId);
  return {
    id: row.id,
    title: row.title,
    other_names: others.map((userId) => nickname(world, userId)).join(", "),
    duration_seconds: Math.max(0, Math.floor((Date.parse(ended) - Date.parse(row.created_at)) / 1000)),
    ended_at: ended,
    created_at: row.created_at,
    participant_count: row.attended.size,
  };
}

function listMeetings(
  ctx: RpcContext,
  params: Params,
): { live: Wire<MeetingSummary>[]; recent: Wire<MeetingSummary>[] } {
  const tenantId = tenantOf(ctx, params.optionalText("tenant_id"));
  const { live, ended } = ctx.world.meetings.of(ctx.userId, tenantId);
  return {
    live: live.map((row) => liveSummary(ctx.world, row, ctx.userId)),
    recent: ended.slice(0, RECENT_LIMIT).map((row) => recentSummary(ctx.world, row, ctx.userId)),
  };
}

/** Whom the host may invite: friends in the personal workspace, fellow members in a workspace. */
function requireInvitable(ctx: RpcContext, tenantId: Uuid, userIds: Uuid[]): void {
  const tenant = ctx.world.tenants.get(tenantId);
  for (const userId of userIds) {
    if (!ctx.world.users.has(userId)) throw notFound(`user ${userId}`);
    const invitable =
      tenantId === PERSONAL_TENANT_ID
        ? ctx.world.friends.are(ctx.userId, userId)
        : tenant?.members.has(userId) === true;
    if (!invitable) throw forbidden(`user ${userId} cannot be invited here`);
  }
}

function createMeeting(ctx: RpcContext, params: Params): { meeting: Meeting } {
  const tenantId = tenantOf(ctx, params.text("tenant_id"));
  const invitees = [...new Set(params.ids("user_ids"))].filter((userId) => userId !== ctx.userId);
  requireInvitable(ctx, tenantId, invitees);
  const row = ctx.world.meetings.add({
    tenant_id: tenantId,
    title: params.text("title").trim(),
    host_id: ctx.userId,
    invitees,
    max_participants: tenantId === PERSONAL_TENANT_ID ? PERSONAL_MEETING_CAP : WORKSPACE_MEETING_CAP,
    created_at: ctx.world.now(),
  });
  ctx.push.toUsers(ctx.world.meetings.involved(row), "meeting.list_changed", {});
  return { meeting: meetingView(ctx.world, row) };
}

function liveMeeting(world: World, meetingId: Uuid): MeetingRow {
  const row = world.meetings.rows.get(meetingId.toLowerCase());
  if (row === undefined) throw notFound("meeting");
  if (row.ended_at !== null) throw new RpcFault(409, "the meeting has ended", "meeting_not_found");
  return row;
}

/**
 * Puts a user into a live meeting, as their joining would: the host, an
 * invitee, or (in a workspace) any member. Everyone it concerns hears
 * "meeting.list_changed".
 */
export function enterMeeting(world: World, push: Pusher, meetingId: Uuid, userId: Uuid): Meeting {
  const row = liveMeeting(world, meetingId);
  if (!world.users.has(userId)) throw notFound("user");
  const mayEnter =
    world.meetings.involved(row).has(userId) || world.tenants.get(row.tenant_id)?.members.has(userId) === true;
  if (!mayEnter) throw forbidden("this user may not join the meeting");
  row.present.add(userId);
  row.attended.add(userId);
  push.toUsers(world.meetings.involved(row), "meeting.list_changed", {});
  return meetingView(world, row);
}

/** Ends a live meeting: "meeting.ended" with the reason to everyone it concerns. */
export function endMeeting(world: World, push: Pusher, meetingId: Uuid, reason: string): void {
  const row = liveMeeting(world, meetingId);
  row.ended_at = world.now();
  row.present.clear();
  push.toUsers(world.meetings.involved(row), "meeting.ended", { meeting_id: row.id, reason });
}

export const meetingMethods: RpcHandlers = { listMeetings, createMeeting };
