// What a reconnect tells about the meeting this device is in: the server's
// view wins, and a participation the client no longer has is given up.
import type { MeetingPhase } from "./meetingState";

export interface ActiveMeetingAnswer {
  /** Truthy when the server has this user in a meeting. */
  status: unknown;
  meetingId: string | null;
  /** False when the participation is on another device. */
  sameDevice: boolean;
}

export type ReconcileStep = { kind: "none" } | { kind: "end" } | { kind: "leave"; meetingId: string };

const IN_MEETING: readonly MeetingPhase[] = ["live", "connecting", "waiting"];

export function inMeeting(phase: MeetingPhase): boolean {
  return IN_MEETING.includes(phase);
}

export function reconcileStep(
  phase: MeetingPhase,
  currentId: string | null,
  answer: ActiveMeetingAnswer,
): ReconcileStep {
  const present = Boolean(answer.status);
  if (inMeeting(phase)) {
    return !present || answer.meetingId !== currentId ? { kind: "end" } : { kind: "none" };
  }
  if (present && answer.meetingId !== null && phase === "idle" && answer.sameDevice)
    return { kind: "leave", meetingId: answer.meetingId };
  return { kind: "none" };
}
