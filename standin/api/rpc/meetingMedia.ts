// Media of a meeting through the forwarding unit: publishing one's own
// tracks, pulling others' tracks (with the renegotiation that adds them to
// one's connection), and answering that renegotiation. Only a present
// participant of a live meeting may do any of it.
import { forwardingOf } from "../../forwarding/registry.ts";
import type { PublishedTrack, PullRequest } from "../../forwarding/unit.ts";
import type { Uuid } from "../../records.ts";
import type { MeetingRow } from "../../world/meetings.ts";
import { RpcFault } from "./core.ts";
import type { AsyncRpcHandlers, Params, RpcContext } from "./core.ts";

function presentIn(ctx: RpcContext, meetingId: Uuid): MeetingRow {
  const row = ctx.world.meetings.rows.get(meetingId);
  if (row === undefined || row.ended_at !== null) throw new RpcFault(404, "no such live meeting", "meeting_not_found");
  if (!row.present.has(ctx.userId)) throw new RpcFault(403, "not in this meeting", "forbidden");
  return row;
}

function entries(params: Params, key: string): Record<string, unknown>[] {
  const list = params.list(key);
  if (!list.every((item) => typeof item === "object" && item !== null && !Array.isArray(item)))
    throw new RpcFault(400, `${key} must be a list of objects`, "invalid_params");
  return list as Record<string, unknown>[];
}

function textOf(entry: Record<string, unknown>, key: string, where: string): string {
  const value = entry[key];
  if (typeof value !== "string" || value === "")
    throw new RpcFault(400, `${where}.${key} must be a text`, "invalid_params");
  return value;
}

function publishedTracks(params: Params): PublishedTrack[] {
  const tracks = entries(params, "tracks").map((entry, index) => ({
    mid: textOf(entry, "mid", `tracks[${index}]`),
    trackName: textOf(entry, "track_name", `tracks[${index}]`),
  }));
  const names = new Set(tracks.map((track) => track.trackName));
  const mids = new Set(tracks.map((track) => track.mid));
  if (tracks.length === 0 || names.size !== tracks.length || mids.size !== tracks.length)
    throw new RpcFault(400, "tracks must name each media section and track name once", "invalid_params");
  return tracks;
}

async function meetingPublish(ctx: RpcContext, params: Params): Promise<{ session_id: string; sdp: string }> {
  const meetingId = params.id("meeting_id");
  presentIn(ctx, meetingId);
  const sdp = params.text("sdp");
  const tracks = publishedTracks(params);
  const unit = forwardingOf(ctx.world);
  const published = await unit.publish(meetingId, ctx.userId, sdp, tracks);
  // The participant may have left or the meeting ended while it was negotiated.
  let row: MeetingRow;
  try {
    row = presentIn(ctx, meetingId);
  } catch (error) {
    unit.participantLeft(meetingId, ctx.userId);
    throw error;
  }
  const trackNames = tracks.map((track) => track.trackName);
  row.sessions.set(ctx.userId, { session_id: published.sessionId, track_names: trackNames });
  const others = [...row.present].filter((userId) => userId !== ctx.userId);
  ctx.push.toUsers(others, "meeting.published", {
    meeting_id: meetingId,
    participant_id: ctx.userId,
    session_id: published.sessionId,
    track_names: trackNames,
  });
  return { session_id: published.sessionId, sdp: published.sdp };
}

async function meetingPull(ctx: RpcContext, params: Params): ReturnType<NonNullable<AsyncRpcHandlers["meetingPull"]>> {
  const meetingId = params.id("meeting_id");
  presentIn(ctx, meetingId);
  const requests: PullRequest[] = entries(params, "tracks").map((entry, index) => ({
    sessionId: textOf(entry, "session_id", `tracks[${index}]`),
    trackName: textOf(entry, "track_name", `tracks[${index}]`),
  }));
  return forwardingOf(ctx.world).pull(meetingId, ctx.userId, requests);
}

async function meetingRenegotiate(ctx: RpcContext, params: Params): Promise<Record<string, never>> {
  const meetingId = params.id("meeting_id");
  presentIn(ctx, meetingId);
  await forwardingOf(ctx.world).renegotiate(meetingId, ctx.userId, params.text("sdp"));
  return {};
}

export const meetingMediaMethods: AsyncRpcHandlers = { meetingPublish, meetingPull, meetingRenegotiate };
