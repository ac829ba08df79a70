// Messages that users asked to be sent later. Each entry waits on a timer of
// its own and is sent when its time comes; the entries live beside the world
// (one set per world) so that each stand-in run starts with none.
import { randomUUID } from "node:crypto";
import type { IsoTime, Uuid } from "../records.ts";
import type { World } from "./world.ts";

export interface ScheduledRow {
  id: Uuid;
  channel_id: Uuid;
  sender_id: Uuid;
  type: "text";
  content: string;
  scheduled_at: IsoTime;
}

/** Node's timers hold at most 2^31 - 1 ms; a later time is reached in steps of that. */
const LONGEST_TIMER_MS = 2 ** 31 - 1;

export class ScheduledMessages {
  private readonly rows = new Map<Uuid, ScheduledRow>();
  private readonly timers = new Map<Uuid, NodeJS.Timeout>();

  /** Adds an entry; `deliver` runs once when its time comes (at once for a time already past). */
  add(fields: Omit<ScheduledRow, "id">, deliver: (row: ScheduledRow) => void): ScheduledRow {
    const row: ScheduledRow = { id: randomUUID(), ...fields };
    this.rows.set(row.id, row);
    this.arm(row, deliver);
    return row;
  }

  get(id: Uuid): ScheduledRow | undefined {
    return this.rows.get(id);
  }

  /** The sender's entries in the channel, soonest first. */
  pendingFor(channelId: Uuid, senderId: Uuid): ScheduledRow[] {
    return [...this.rows.values()]
      .filter((row) => row.channel_id === channelId && row.sender_id === senderId)
      .sort((a, b) => Date.parse(a.scheduled_at) - Date.parse(b.scheduled_at));
  }

  /** Changes an entry's text and time; its timer starts over for the new time. */
  update(row: ScheduledRow, content: string, scheduledAt: IsoTime, deliver: (row: ScheduledRow) => void): void {
    row.content = content;
    row.scheduled_at = scheduledAt;
    this.arm(row, deliver);
  }

  remove(id: Uuid): void {
    clearTimeout(this.timers.get(id));
    this.timers.delete(id);
    this.rows.delete(id);
  }

  private arm(row: ScheduledRow, deliver: (row: ScheduledRow) => void): void {
    clearTimeout(this.timers.get(row.id));
    const wait = Date.parse(row.scheduled_at) - Date.now();
    const fire =
      wait > LONGEST_TIMER_MS
        ? () => this.arm(row, deliver)
        : () => {
            this.remove(row.id);
            deliver(row);
          };
    const timer = setTimeout(fire, Math.min(LONGEST_TIMER_MS, Math.max(0, wait)));
    // A waiting entry never keeps a finished test run alive.
    timer.unref();
    this.timers.set(row.id, timer);
  }
}

const byWorld = new WeakMap<World, ScheduledMessages>();

/** The world's scheduled messages. */
export function scheduledOf(world: World): ScheduledMessages {
  let slice = byWorld.get(world);
  if (slice === undefined) byWorld.set(world, (slice = new ScheduledMessages()));
  return slice;
}
