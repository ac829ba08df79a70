// Who blocked whom, what was reported, and how many messages a channel may
// have pinned: kept beside the world, one record per world.
import type { Uuid } from "../records.ts";
import type { World } from "./world.ts";

/** Pinned messages a channel holds at most until a test sets another limit. */
export const DEFAULT_PIN_LIMIT = 5;

export interface ContentReport {
  reporterId: Uuid;
  targetType: "message" | "user";
  targetId: Uuid;
  reason: string;
  detail: string;
}

export interface SafetyState {
  /** blocker -> the users they blocked. */
  blocked: Map<Uuid, Set<Uuid>>;
  reports: ContentReport[];
  pinLimit: number;
}

const states = new WeakMap<World, SafetyState>();

export function safetyOf(world: World): SafetyState {
  let state = states.get(world);
  if (state === undefined) {
    state = { blocked: new Map(), reports: [], pinLimit: DEFAULT_PIN_LIMIT };
    states.set(world, state);
  }
  return state;
}
