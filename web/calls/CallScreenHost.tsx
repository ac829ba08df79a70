/* eslint-disable @typescript-eslint/no-unused-vars -- a placeholder until the area is built */
// Mounts the call screen while the call controller's state is not "idle" or
// the screen has not asked to close yet (the root's call screen flag).
import type { AppContext } from "../app";
import type { User } from "../server/records";

export function CallScreenHost(_props: { app: AppContext; user: User }) {
  return null;
}
