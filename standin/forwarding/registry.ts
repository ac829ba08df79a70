// Which forwarding unit serves a world: the stand-ins attach one at start,
// and it becomes the world's meeting media port.
import { RpcFault } from "../api/rpc/core.ts";
import type { World } from "../world/world.ts";
import { ForwardingUnit } from "./unit.ts";

const units = new WeakMap<World, ForwardingUnit>();

export function attachForwarding(world: World): ForwardingUnit {
  const unit = new ForwardingUnit();
  units.set(world, unit);
  world.meetings.media = unit;
  return unit;
}

export function forwardingOf(world: World): ForwardingUnit {
  const unit = units.get(world);
  if (unit === undefined) throw new RpcFault(503, "no forwarding unit runs", "meeting_unavailable");
  return unit;
}
