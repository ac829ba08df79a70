// The control side of the meeting forwarding unit: cutting a participant's
// media, making pulls fail, and a look at what is forwarded.
import type { ForwardingView, ForwardingUnit } from "../forwarding/unit.ts";
import type { PullFaultRule } from "../forwarding/pullFaults.ts";
import { HttpError } from "../lib/http.ts";
import type { Uuid } from "../records.ts";
import type { World } from "../world/world.ts";

import type { ControlRoute } from "./route.ts";

export type { PullFaultRule } from "../forwarding/pullFaults.ts";
export type { ForwardingView } from "../forwarding/unit.ts";

export interface ForwardingControl {
  /**
   * Ends a participant's forwarding as a failing unit would: their connection
   * closes and nothing they published reaches anyone; they stay in the
   * meeting. Answers whether they had any media.
   */
  cutMeetingMedia(meetingId: Uuid, userId: Uuid): boolean;
  /** The next pulls answer failed entries with the rule's error code (see `PullFaultRule`). */
  failMeetingPulls(rule: PullFaultRule): void;
  clearMeetingPullFaults(): void;
  /** Each participant's connection, published tracks with their packet counts, and pulls. */
  meetingMedia(meetingId: Uuid): ForwardingView[];
}

export function forwardingControl(unit: ForwardingUnit, world: World): ForwardingControl {
  return {
    cutMeetingMedia: (meetingId, userId) => {
      const [meeting, user] = [meetingId.toLowerCase(), userId.toLowerCase()];
      const session = unit.sessionOf(meeting, user);
      if (!unit.cut(meeting, user)) return false;
      // The roster no longer offers a session nobody can pull.
      const sessions = world.meetings.rows.get(meeting)?.sessions;
      if (sessions?.get(user)?.session_id === session) sessions?.delete(user);
      return true;
    },
    failMeetingPulls: (rule) => unit.pullFaults.add(rule),
    clearMeetingPullFaults: () => unit.pullFaults.clear(),
    meetingMedia: (meetingId) => unit.view(meetingId.toLowerCase()),
  };
}

function text(body: Record<string, unknown>, key: string): string {
  const value = body[key];
  if (typeof value !== "string" || value === "") throw new HttpError(400, "invalid_request", `${key} is required`);
  return value;
}

function optionalText(body: Record<string, unknown>, key: string): string | undefined {
  const value = body[key];
  if (value === undefined || value === null) return undefined;
  if (typeof value !== "string" || value === "") throw new HttpError(400, "invalid_request", `${key} must be a text`);
  return value;
}

function pullFaultRule(body: Record<string, unknown>): PullFaultRule {
  const rule: PullFaultRule = { errorCode: text(body, "error_code") };
  const times = body.times;
  if (times !== undefined && times !== null) {
    if (typeof times !== "number" || !Number.isInteger(times) || times < 1)
      throw new HttpError(400, "invalid_request", "times must be a whole number of at least 1");
    rule.times = times;
  }
  const trackName = optionalText(body, "track_name");
  const userId = optionalText(body, "user_id");
  if (trackName !== undefined) rule.trackName = trackName;
  if (userId !== undefined) rule.userId = userId;
  return rule;
}

/** The control server's routes for the forwarding unit. */
export function forwardingRoutes(control: ForwardingControl): Record<string, ControlRoute> {
  return {
    "POST /meetings/media/cut": (body) => ({
      cut: control.cutMeetingMedia(text(body, "meeting_id"), text(body, "user_id")),
    }),
    "POST /meetings/pulls/fail": (body) => {
      control.failMeetingPulls(pullFaultRule(body));
      return {};
    },
    "DELETE /meetings/pulls/fail": () => {
      control.clearMeetingPullFaults();
      return {};
    },
    "GET /meetings/media": (_body, url) => ({
      participants: control.meetingMedia(url.searchParams.get("meeting_id") ?? ""),
    }),
  };
}
