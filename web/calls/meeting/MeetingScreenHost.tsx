/* eslint-disable @typescript-eslint/no-unused-vars -- a placeholder until the area is built */
// Mounts the meeting screen while the root's meeting screen is open.
import type { AppContext } from "../../app";
import type { User } from "../../server/records";

export function MeetingScreenHost(_props: { app: AppContext; user: User }) {
  return null;
}
