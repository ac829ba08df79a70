// Session set-up and push dispatch of the signed-in root.
// (Stub: the session work replaces this file. Until then it keeps the
// connection of the signed-in user up, as the root did before.)
import { getAccessToken } from "../../server/tokens";
import type { AppContext } from "../appContext";

/** Starts the page-wide wiring and follows the signed-in user; answers the stop. */
export function startSession(app: AppContext): () => void {
  const { realtime } = app.services;
  const { session } = app.stores;
  let following: string | null = null;
  const follow = () => {
    const id = session.get().user?.id ?? null;
    if (id === following) return;
    following = id;
    const token = getAccessToken();
    if (id !== null && token !== null) realtime.connect(token);
  };
  const stops = [
    realtime.onStatusChange((status) => {
      const connected = status === "connected";
      if (session.get().connected !== connected) session.update({ connected });
    }),
    realtime.onAuthFail(() => session.update({ user: null })),
    session.subscribe(follow),
  ];
  follow();
  return () => {
    for (const stop of stops) stop();
  };
}

export function syncUserSettings(app: AppContext): Promise<void> {
  void app;
  return Promise.resolve();
}
