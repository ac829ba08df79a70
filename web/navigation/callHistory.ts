// What the calls tab shows of the call and meeting records: the meeting
// code as typed into the join prompt, the one history list of calls and
// finished meetings, and the line that describes a call.
import { i18n } from "../appearance/i18n";
import type { CallLog, MeetingSummary } from "../server/featureRecords";
import type { User } from "../server/records";

/** The characters a meeting code is made of: no 0, 1, I or O, which read alike. */
export const MEETING_CODE_ALPHABET = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";

const MEETING_CODE_LENGTH = 6;
const MEETING_CODE_GROUP = 3;
/** The path of a meeting link of the public web site before its code. */
const MEETING_LINK_PATH = "/m/";

/**
 * The display form of a meeting code ("K7H-M4X"), applied to the join
 * prompt's whole text on every edit: a pasted meeting link gives its code,
 * characters a code cannot contain are dropped, and at most six are kept.
 */
export function formatMeetingCode(text: string): string {
  const linkAt = text.lastIndexOf(MEETING_LINK_PATH);
  const code = linkAt === -1 ? text : text.slice(linkAt + MEETING_LINK_PATH.length);
  const kept = [...code.toUpperCase()]
    .filter((character) => MEETING_CODE_ALPHABET.includes(character))
    .slice(0, MEETING_CODE_LENGTH)
    .join("");
  return kept.length > MEETING_CODE_GROUP
    ? `${kept.slice(0, MEETING_CODE_GROUP)}-${kept.slice(MEETING_CODE_GROUP)}`
    : kept;
}

export type CallHistoryItem =
  { kind: "call"; log: CallLog; at: number } | { kind: "meeting"; meeting: MeetingSummary; at: number };

/** An unreadable or missing time sorts as the oldest rather than breaking the order. */
function timeMs(time: string): number {
  const ms = Date.parse(time);
  return Number.isNaN(ms) ? Number.NEGATIVE_INFINITY : ms;
}

/**
 * Calls and finished meetings in one list, newest first. The sort is stable
 * and calls go in first, so a meeting that ended at the same moment as a
 * call comes after it.
 */
export function mergeCallHistory(
  callLogs: readonly CallLog[],
  recentMeetings: readonly MeetingSummary[],
): CallHistoryItem[] {
  const items: CallHistoryItem[] = [
    ...callLogs.map((log): CallHistoryItem => ({ kind: "call", log, at: timeMs(log.ended_at) })),
    ...recentMeetings.map((meeting): CallHistoryItem => ({
      kind: "meeting",
      meeting,
      at: timeMs(meeting.ended_at !== "" ? meeting.ended_at : meeting.created_at),
    })),
  ];
  return items.sort((a, b) => (a.at === b.at ? 0 : a.at > b.at ? -1 : 1));
}

export function isOutgoingCall(log: CallLog, myId: string): boolean {
  return log.caller_id === myId;
}

/** The other person of the call, when the record names them. */
export function callPeer(log: CallLog, myId: string): User | null {
  return isOutgoingCall(log, myId) ? log.callee : log.caller;
}

/** An incoming call that never connected; an outgoing one is never missed. */
export function isMissedCall(log: CallLog, myId: string): boolean {
  return !isOutgoingCall(log, myId) && log.connected_at === undefined;
}

function durationText(totalSeconds: number): string | null {
  if (!(totalSeconds > 0)) return null;
  const minutes = Math.floor(totalSeconds / 60);
  const seconds = totalSeconds % 60;
  return minutes > 0
    ? i18n.t("sidebar.durationMinSec", { minutes, seconds })
    : i18n.t("sidebar.durationSec", { seconds });
}

/** "Missed Video call", "Outgoing call · 1m 5s", "Incoming call". */
export function callDescription(log: CallLog, myId: string): string {
  if (isMissedCall(log, myId)) {
    const type = i18n.t(log.call_type === "video" ? "common.videoCall" : "common.voiceCall");
    return i18n.t("sidebar.missedCall", { type });
  }
  const direction = i18n.t(isOutgoingCall(log, myId) ? "sidebar.callOutgoing" : "sidebar.callIncoming");
  const duration = durationText(log.duration_seconds);
  return duration === null
    ? i18n.t("sidebar.callDirection", { direction })
    : i18n.t("sidebar.callDirectionDuration", { direction, duration });
}
