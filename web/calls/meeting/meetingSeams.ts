// What the meeting area plugs into the root: joining (the calls tab, a
// meeting bubble, the create dialog) and reconciliation on every connect.
import type { Seams } from "../../app/appContext";
import type { Services } from "../../app/services";

export function meetingSeams(_services: Services): Partial<Seams> {
  return {};
}
