// Meetings follow their people's devices: when a device's last socket closes
// and none comes back within the grace time, its user is taken out of the
// meeting they were in (or waited for) from it, as a real server notices a
// participant that went away. Without this a closed page would stay in the
// roster, and the same person on another device would be refused.
import type { Uuid } from "../records.ts";
import type { World } from "../world/world.ts";
import { departDevice } from "./rpc/meetings.ts";
import type { Pusher } from "./rpc/core.ts";

export class MeetingPresence {
  private readonly timers = new Set<NodeJS.Timeout>();
  private closed = false;
  private readonly world: World;
  private readonly push: Pusher;
  private readonly online: (userId: Uuid, deviceId: string | null) => boolean;

  constructor(world: World, push: Pusher, online: (userId: Uuid, deviceId: string | null) => boolean) {
    this.world = world;
    this.push = push;
    this.online = online;
  }

  socketClosed(userId: Uuid, deviceId: string | null): void {
    if (this.closed || this.online(userId, deviceId)) return;
    const timer = setTimeout(() => {
      this.timers.delete(timer);
      if (!this.online(userId, deviceId)) departDevice(this.world, this.push, userId, deviceId);
    }, this.world.meetings.disconnectGraceMs);
    timer.unref();
    this.timers.add(timer);
  }

  /** The hub shuts down: the sockets it closes now take nobody out. */
  close(): void {
    this.closed = true;
    for (const timer of this.timers) clearTimeout(timer);
    this.timers.clear();
  }
}
