/* eslint-disable @typescript-eslint/no-unused-vars -- a placeholder until the area is built */
// What the call area plugs into the root: the "call." pushes, the ICE list
// refresh on every connect, placing a call and whether one is going on.
import type { Seams } from "../app";
import type { Services } from "../app";

export function callSeams(_services: Services): Partial<Seams> {
  return {};
}
