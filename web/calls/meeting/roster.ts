// The other participants as the screen shows them, made from the server's
// roster entries.
import type { MeetingParticipant } from "../../server/featureRecords";
import type { MeetingPerson } from "./meetingState";

/** The name of a participant the roster gives none for. */
export const UNNAMED_PARTICIPANT = "참가자";

/** A roster entry over what is known of the person; their media and speaking stay. */
export function personFrom(entry: MeetingParticipant, known: MeetingPerson | undefined): MeetingPerson {
  return {
    id: entry.id,
    name: entry.display_name || known?.name || UNNAMED_PARTICIPANT,
    avatarUrl: entry.avatar_url,
    guest: entry.guest,
    stream: known?.stream ?? null,
    micOn: entry.mic_on,
    camOn: entry.cam_on,
    speaking: known?.speaking ?? false,
  };
}
