// Meetings and who is in them: the live and recent meetings of a workspace
// that concern the user, starting one with invitations, joining (at once, or
// by waiting for the host's admission), inviting, microphone and camera
// flags, leaving and ending. Media goes through the forwarding unit; here it
// is only told when people go.
import type {
  Meeting,
  MeetingParticipant,
  MeetingSummary,
  RpcPushes,
  RpcPushType,
  RpcResult,
  Uuid,
  Wire,
} from "../../records.ts";
import { PERSONAL_TENANT_ID } from "../../records.ts";
import { displayCode, PERSONAL_MEETING_CAP, WORKSPACE_MEETING_CAP } from "../../world/meetings.ts";
import type { MeetingRow } from "../../world/meetings.ts";
import type { World } from "../../world/world.ts";
import { meetingIceServers } from "./calls.ts";
import { tenantOf } from "./channels.ts";
import { forbidden, notFound, RpcFault } from "./core.ts";
import type { Params, Pusher, RpcContext, RpcHandlers } from "./core.ts";

const TRACK_NAMES = ["mic", "cam"];
const RECENT_LIMIT = 20;

function nickname(world: World, userId: Uuid): string {
  return world.users.get(userId)?.nickname ?? "";
}

function participantView(world: World, row: MeetingRow, userId: Uuid): MeetingParticipant {
  const user = world.users.get(userId);
  const media = row.media.get(userId);
  return {
    id: userId,
    display_name: user?.nickname ?? "",
    avatar_url: user?.avatar_url ?? null,
    guest: false,
    session_id: row.sessions.get(userId)?.session_id ?? "",
    mic_on: media?.mic_on ?? true,
    cam_on: media?.cam_on ?? true,
  };
}

function participantsOf(world: World, row: MeetingRow): MeetingParticipant[] {
  return [...row.present].map((userId) => participantView(world, row, userId));
}

function pendingOf(world: World, row: MeetingRow): MeetingParticipant[] {
  return [...row.pending].map((userId) => participantView(world, row, userId));
}

/**
 * The waiting list goes to the host alone: nobody else decides on it. The
 * ICE list is the one `getIceServers` answers, entries as they stand, so
 * that clients shape both alike.
 */
export function meetingView(world: World, row: MeetingRow, viewerId: Uuid): Meeting {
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
    participants: participantsOf(world, row),
    pending: viewerId === row.host_id ? pendingOf(world, row) : [],
    ice_servers: meetingIceServers(world),
  };
}

/** Sends a push to everyone present in the meeting but the one it is about. */
export function toOthersPresent<T extends RpcPushType>(
  push: Pusher,
  row: MeetingRow,
  userId: Uuid,
  type: T,
  payload: RpcPushes[T],
): void {
  push.toUsers(
    [...row.present].filter((other) => other !== userId),
    type,
    payload,
  );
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
  return { meeting: meetingView(ctx.world, row, ctx.userId) };
}

const meetingNotFound = () => new RpcFault(404, "meeting not found", "meeting_not_found");

function liveMeeting(world: World, meetingId: Uuid): MeetingRow {
  const row = world.meetings.rows.get(meetingId.toLowerCase());
  if (row === undefined) throw meetingNotFound();
  if (row.ended_at !== null) throw new RpcFault(409, "the meeting has ended", "meeting_not_found");
  return row;
}

/** A live meeting the caller is present in. */
function ownMeeting(ctx: RpcContext, params: Params): MeetingRow {
  const row = liveMeeting(ctx.world, params.id("meeting_id"));
  if (!row.present.has(ctx.userId)) throw forbidden("not in this meeting");
  return row;
}

/** The people a meeting concerns enter at once, and in a workspace every member does. */
function entersAtOnce(world: World, row: MeetingRow, userId: Uuid): boolean {
  return world.meetings.involved(row).has(userId) || world.tenants.get(row.tenant_id)?.members.has(userId) === true;
}

function requireRoom(row: MeetingRow): void {
  if (row.present.size >= row.max_participants)
    throw new RpcFault(409, "the meeting is full", "meeting_full", { max_participants: row.max_participants });
}

/**
 * Seats the user: the present hear "meeting.joined" with the roster, and
 * everyone the meeting concerns "meeting.list_changed". Coming back from the
 * same device starts them afresh, their old forwarding torn down.
 */
function seat(world: World, push: Pusher, row: MeetingRow, userId: Uuid, deviceId: string | null): void {
  if (row.present.has(userId)) {
    world.meetings.removePerson(row, userId);
    world.meetings.media.participantLeft(row.id, userId);
  } else {
    requireRoom(row);
  }
  row.pending.delete(userId);
  row.present.add(userId);
  row.attended.add(userId);
  row.devices.set(userId, deviceId);
  toOthersPresent(push, row, userId, "meeting.joined", {
    meeting_id: row.id,
    participants: participantsOf(world, row),
  });
  push.toUsers(world.meetings.involved(row), "meeting.list_changed", {});
}

/**
 * Puts a user into a live meeting, as their joining would: the host, an
 * invitee, or (in a workspace) any member.
 */
export function enterMeeting(world: World, push: Pusher, meetingId: Uuid, userId: Uuid): Meeting {
  const row = liveMeeting(world, meetingId);
  if (!world.users.has(userId)) throw notFound("user");
  if (!entersAtOnce(world, row, userId)) throw forbidden("this user may not join the meeting");
  seat(world, push, row, userId, null);
  return meetingView(world, row, userId);
}

/**
 * Ends a live meeting: "meeting.ended" with the reason to everyone it
 * concerns; those still waiting are turned away.
 */
export function endMeeting(world: World, push: Pusher, meetingId: Uuid, reason: string): void {
  const row = liveMeeting(world, meetingId);
  const waiting = [...row.pending];
  row.ended_at = world.now();
  for (const userId of [...row.present, ...waiting]) world.meetings.removePerson(row, userId);
  world.meetings.media.meetingEnded(row.id);
  push.toUsers(world.meetings.involved(row), "meeting.ended", { meeting_id: row.id, reason });
  push.toUsers(waiting, "meeting.denied", {});
}

function notifyHostOfPending(
  push: Pusher,
  world: World,
  row: MeetingRow,
  type: "meeting.join_request" | "meeting.pending_changed",
): void {
  push.toUsers([row.host_id], type, { meeting_id: row.id, pending: pendingOf(world, row) });
}

function joinMeeting(ctx: RpcContext, params: Params): RpcResult<"joinMeeting"> {
  const meetingId = params.optionalId("meeting_id");
  let row: MeetingRow | undefined;
  if (meetingId !== undefined) row = liveMeeting(ctx.world, meetingId);
  else row = ctx.world.meetings.liveByCode(params.text("code"));
  if (row === undefined) throw meetingNotFound();
  const current = ctx.world.meetings.presentIn(ctx.userId);
  if (current !== undefined && current.devices.get(ctx.userId) !== ctx.deviceId)
    throw new RpcFault(409, "in a meeting on another device", "meeting_other_device");
  if (!row.present.has(ctx.userId)) requireRoom(row);
  // One meeting per device: whatever this one was in or waiting for is over.
  for (const earlier of [current, ctx.world.meetings.waitingFor(ctx.userId)])
    if (earlier !== undefined && earlier !== row) leave(ctx.world, ctx.push, earlier, ctx.userId);
  if (entersAtOnce(ctx.world, row, ctx.userId)) {
    seat(ctx.world, ctx.push, row, ctx.userId, ctx.deviceId);
    return { status: "joined", meeting: meetingView(ctx.world, row, ctx.userId) };
  }
  row.pending.add(ctx.userId);
  row.devices.set(ctx.userId, ctx.deviceId);
  notifyHostOfPending(ctx.push, ctx.world, row, "meeting.join_request");
  // Only the id: enough to withdraw the request, nothing of who is inside.
  return { status: "waiting", meeting: { id: row.id } };
}

function admitToMeeting(ctx: RpcContext, params: Params): Record<string, never> {
  const row = liveMeeting(ctx.world, params.id("meeting_id"));
  if (row.host_id !== ctx.userId) throw forbidden("only the host admits people");
  const userId = params.id("participant_id");
  const admit = params.bool("admit");
  if (!row.pending.has(userId)) throw notFound("join request");
  if (admit) {
    seat(ctx.world, ctx.push, row, userId, row.devices.get(userId) ?? null);
    ctx.push.toUsers([userId], "meeting.admitted", { meeting: meetingView(ctx.world, row, userId) });
  } else {
    ctx.world.meetings.removePerson(row, userId);
    ctx.push.toUsers([userId], "meeting.denied", {});
  }
  notifyHostOfPending(ctx.push, ctx.world, row, "meeting.pending_changed");
  return {};
}

function inviteToMeeting(ctx: RpcContext, params: Params): Record<string, never> {
  const row = ownMeeting(ctx, params);
  const invitees = [...new Set(params.ids("user_ids"))].filter(
    (userId) => userId !== row.host_id && !row.invitees.has(userId),
  );
  requireInvitable(ctx, row.tenant_id, invitees);
  for (const userId of invitees) row.invitees.add(userId);
  if (invitees.length > 0) ctx.push.toUsers(ctx.world.meetings.involved(row), "meeting.list_changed", {});
  return {};
}

/** Takes the user out; the host going ends the meeting for everyone. */
function leave(world: World, push: Pusher, row: MeetingRow, userId: Uuid, hostReason = "host_left"): void {
  if (row.pending.has(userId)) {
    world.meetings.removePerson(row, userId);
    notifyHostOfPending(push, world, row, "meeting.pending_changed");
    return;
  }
  if (!row.present.has(userId)) return;
  if (userId === row.host_id) {
    endMeeting(world, push, row.id, hostReason);
    return;
  }
  world.meetings.removePerson(row, userId);
  world.meetings.media.participantLeft(row.id, userId);
  push.toUsers(row.present, "meeting.left", { meeting_id: row.id, participant_id: userId });
  push.toUsers(world.meetings.involved(row), "meeting.list_changed", {});
}

/**
 * The device is gone (its last socket closed and did not come back): its
 * user leaves the meetings they are in or wait for from it, a host with
 * "host_disconnected".
 */
export function departDevice(world: World, push: Pusher, userId: Uuid, deviceId: string | null): void {
  for (const row of [...world.meetings.rows.values()]) {
    const there = row.present.has(userId) || row.pending.has(userId);
    if (row.ended_at === null && there && row.devices.get(userId) === deviceId)
      leave(world, push, row, userId, "host_disconnected");
  }
}

/** Leaving twice, or a meeting that has ended meanwhile, is no error: the client only tidies up. */
function leaveMeeting(ctx: RpcContext, params: Params): Record<string, never> {
  const row = ctx.world.meetings.rows.get(params.id("meeting_id"));
  if (row === undefined) throw meetingNotFound();
  if (row.ended_at === null) leave(ctx.world, ctx.push, row, ctx.userId);
  return {};
}

function meetingSetMedia(ctx: RpcContext, params: Params): Record<string, never> {
  const row = ownMeeting(ctx, params);
  const media = { mic_on: params.bool("mic_on"), cam_on: params.bool("cam_on") };
  row.media.set(ctx.userId, media);
  toOthersPresent(ctx.push, row, ctx.userId, "meeting.media", {
    meeting_id: row.id,
    participant_id: ctx.userId,
    ...media,
  });
  return {};
}

/** "waiting" without a meeting while asking to be let in, so that a reconnecting client keeps waiting. */
function getActiveMeeting(ctx: RpcContext): RpcResult<"getActiveMeeting"> {
  const row = ctx.world.meetings.presentIn(ctx.userId);
  if (row !== undefined)
    return {
      status: "active",
      meeting: meetingView(ctx.world, row, ctx.userId),
      same_device: row.devices.get(ctx.userId) === ctx.deviceId,
    };
  if (ctx.world.meetings.waitingFor(ctx.userId) !== undefined) return { status: "waiting" };
  return { status: "" };
}

export const meetingMethods: RpcHandlers = {
  listMeetings,
  createMeeting,
  joinMeeting,
  admitToMeeting,
  inviteToMeeting,
  leaveMeeting,
  meetingSetMedia,
  getActiveMeeting,
};
