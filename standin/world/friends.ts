// Who is whose friend, and the invite codes that make friends or members.
// A friendship is always mutual, so it is kept as one set per user and
// written on both sides at once.
import type { Uuid } from "../records.ts";

/** What an invite code leads to: a user's friend invitation or a workspace's member invitation. */
export type InviteTarget = { type: "friend"; userId: Uuid } | { type: "tenant"; tenantId: Uuid };

export class Friendships {
  private readonly byUser = new Map<Uuid, Set<Uuid>>();

  /** The user's friends, in the order they became friends. */
  of(userId: Uuid): Uuid[] {
    return [...(this.byUser.get(userId) ?? [])];
  }

  are(userA: Uuid, userB: Uuid): boolean {
    return this.byUser.get(userA)?.has(userB) ?? false;
  }

  /** Makes the two friends of each other; answers false when they already were. */
  add(userA: Uuid, userB: Uuid): boolean {
    if (userA === userB || this.are(userA, userB)) return false;
    this.side(userA).add(userB);
    this.side(userB).add(userA);
    return true;
  }

  /** Ends the friendship on both sides; answers false when there was none. */
  remove(userA: Uuid, userB: Uuid): boolean {
    if (!this.are(userA, userB)) return false;
    this.side(userA).delete(userB);
    this.side(userB).delete(userA);
    return true;
  }

  private side(userId: Uuid): Set<Uuid> {
    let set = this.byUser.get(userId);
    if (set === undefined) this.byUser.set(userId, (set = new Set()));
    return set;
  }
}
