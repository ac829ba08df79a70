/* eslint-disable @typescript-eslint/no-unused-vars -- a placeholder until the area is built */
// What the meeting area plugs into the root: joining (the calls tab, a
// meeting bubble, the create dialog) and reconciliation on every connect.
import type { Seams } from "../../app";
import type { Services } from "../../app";

export function meetingSeams(_services: Services): Partial<Seams> {
  return {};
}
