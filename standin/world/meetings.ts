// Group meetings: who hosts, who was invited, who is in one now or waits to be
// let in, from which device, and when it ended. The media itself belongs to
// the forwarding unit behind `MeetingMediaPort`.
import { randomInt, randomUUID } from "node:crypto";
import type { IsoTime, Uuid } from "../records.ts";

/** The characters a meeting code is made of: no 0, 1, I or O, which read alike. */
export const MEETING_CODE_ALPHABET = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
const CODE_LENGTH = 6;
/** People a meeting holds: in the personal workspace, and in a business workspace. */
export const PERSONAL_MEETING_CAP = 10;
export const WORKSPACE_MEETING_CAP = 100;

export interface MeetingRow {
  id: Uuid;
  /** `PERSONAL_TENANT_ID` for the personal workspace. */
  tenant_id: Uuid;
  title: string;
  code: string;
  host_id: Uuid;
  /** Invited people, the host not among them. */
  invitees: Set<Uuid>;
  /** Who is in the meeting now. */
  present: Set<Uuid>;
  /** Everyone who was ever in it. */
  attended: Set<Uuid>;
  max_participants: number;
  created_at: IsoTime;
  ended_at: IsoTime | null;
  /** People waiting for the host to admit them. */
  pending: Set<Uuid>;
  /** The device each present or waiting person came from (null: the socket named none). */
  devices: Map<Uuid, string | null>;
  /** A present participant's forwarding session, once they published. */
  sessions: Map<Uuid, { session_id: string; track_names: string[] }>;
  /** A present participant's microphone and camera (missing: both on). */
  media: Map<Uuid, { mic_on: boolean; cam_on: boolean }>;
}

/** The media side of meetings (the forwarding unit), told when people go. */
export interface MeetingMediaPort {
  participantLeft(meetingId: Uuid, userId: Uuid): void;
  meetingEnded(meetingId: Uuid): void;
}

/** "K7HM4X" as shown and copied: "K7H-M4X". */
export function displayCode(code: string): string {
  return code.length > 3 ? `${code.slice(0, 3)}-${code.slice(3)}` : code;
}

export class MeetingBook {
  readonly rows = new Map<Uuid, MeetingRow>();
  /**
   * How long someone whose device lost its last socket stays in their
   * meeting (or its waiting list), so that a reconnect finds them still there.
   */
  disconnectGraceMs = 10_000;
  /** Replaced by the forwarding unit when one runs. */
  media: MeetingMediaPort = { participantLeft: () => {}, meetingEnded: () => {} };

  add(
    fields: Pick<MeetingRow, "tenant_id" | "title" | "host_id" | "max_participants" | "created_at"> &
      Partial<Pick<MeetingRow, "id" | "code">> & { invitees?: Iterable<Uuid> },
  ): MeetingRow {
    const { invitees, ...rest } = fields;
    const row: MeetingRow = {
      id: randomUUID(),
      code: this.freshCode(),
      present: new Set(),
      attended: new Set(),
      pending: new Set(),
      devices: new Map(),
      sessions: new Map(),
      media: new Map(),
      ended_at: null,
      ...rest,
      invitees: new Set([...(invitees ?? [])].filter((id) => id !== fields.host_id)),
    };
    this.rows.set(row.id, row);
    return row;
  }

  /** Host, invitees and everyone who was in it: the people a meeting concerns. */
  involved(row: MeetingRow): Set<Uuid> {
    return new Set([row.host_id, ...row.invitees, ...row.attended]);
  }

  /** The live meeting with that code; case, dashes and spaces do not matter. */
  liveByCode(code: string): MeetingRow | undefined {
    const plain = code.toUpperCase().replace(/[\s-]/g, "");
    return [...this.rows.values()].find((row) => row.ended_at === null && row.code === plain);
  }

  /** The live meeting the user is present in, if any. */
  presentIn(userId: Uuid): MeetingRow | undefined {
    return [...this.rows.values()].find((row) => row.ended_at === null && row.present.has(userId));
  }

  /** The live meeting the user waits to be admitted to, if any. */
  waitingFor(userId: Uuid): MeetingRow | undefined {
    return [...this.rows.values()].find((row) => row.ended_at === null && row.pending.has(userId));
  }

  /** Takes the user out of the meeting's present or waiting people, with everything kept for them. */
  removePerson(row: MeetingRow, userId: Uuid): void {
    row.present.delete(userId);
    row.pending.delete(userId);
    row.devices.delete(userId);
    row.sessions.delete(userId);
    row.media.delete(userId);
  }

  /** The workspace's meetings that concern the user, live ones and ended ones. */
  of(userId: Uuid, tenantId: Uuid): { live: MeetingRow[]; ended: MeetingRow[] } {
    const mine = [...this.rows.values()].filter((row) => row.tenant_id === tenantId && this.involved(row).has(userId));
    const live = mine.filter((row) => row.ended_at === null).sort((a, b) => later(a.created_at, b.created_at));
    const ended = mine
      .filter((row) => row.ended_at !== null)
      .sort((a, b) => later(a.ended_at ?? a.created_at, b.ended_at ?? b.created_at));
    return { live, ended };
  }

  private freshCode(): string {
    const taken = new Set([...this.rows.values()].filter((row) => row.ended_at === null).map((row) => row.code));
    for (;;) {
      let code = "";
      for (let i = 0; i < CODE_LENGTH; i++) code += MEETING_CODE_ALPHABET[randomInt(MEETING_CODE_ALPHABET.length)];
      if (!taken.has(code)) return code;
    }
  }
}

/** Sort order: the later time first. */
function later(a: IsoTime, b: IsoTime): number {
  return a < b ? 1 : a > b ? -1 : 0;
}
