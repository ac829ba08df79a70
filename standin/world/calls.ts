// The one-to-one calls that ended, per workspace. Call signalling is only
// logged by the stand-in, so entries come from the seed and the control API.
import { randomUUID } from "node:crypto";
import type { IsoTime, Uuid } from "../records.ts";

export interface CallLogRow {
  id: Uuid;
  /** `PERSONAL_TENANT_ID` for the personal workspace. */
  tenant_id: Uuid;
  caller_id: Uuid;
  callee_id: Uuid;
  /** "video" or "audio". */
  call_type: string;
  /** Null when the call never connected. */
  connected_at: IsoTime | null;
  duration_seconds: number;
  ended_at: IsoTime;
}

export class CallLogBook {
  private readonly rows: CallLogRow[] = [];

  add(fields: Omit<CallLogRow, "id">): CallLogRow {
    const row: CallLogRow = { id: randomUUID(), ...fields };
    this.rows.push(row);
    return row;
  }

  /** The user's calls (made or received) in the workspace, newest end first. */
  of(userId: Uuid, tenantId: Uuid, limit: number): CallLogRow[] {
    return this.rows
      .filter((row) => row.tenant_id === tenantId && (row.caller_id === userId || row.callee_id === userId))
      .sort((a, b) => (a.ended_at < b.ended_at ? 1 : a.ended_at > b.ended_at ? -1 : 0))
      .slice(0, limit);
  }
}
