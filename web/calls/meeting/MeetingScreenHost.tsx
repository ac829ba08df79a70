// Mounts the meeting screen while the root's meeting screen is open.
import type { AppContext } from "../../app/appContext";
import type { User } from "../../server/records";

export function MeetingScreenHost(_props: { app: AppContext; user: User }) {
  return null;
}
