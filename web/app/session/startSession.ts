// Follows the signed-in user: for each user (by id) the cached lists come
// first, then unfinished sends are settled, and the connection opens; each
// "connected" runs the connected steps; the send pipeline's reports are
// heard while someone is signed in. Page-wide wiring (in-page events, the
// device language) runs from the start, signed in or not.
import type { User } from "../../server/records";
import { getAccessToken } from "../../server/tokens";
import type { AppContext } from "../appContext";
import { ensureNotificationPermission } from "../notifications";
import { applyMessageSent } from "../workspaces";
import { abortMultipartFor } from "./abortMultipart";
import { runConnectedSteps } from "./connectedSteps";
import { followLanguageForDevice } from "./languageDevice";
import { listenForPageEvents } from "./pageEvents";
import { dispatchPush } from "./pushDispatch";
import { warmStart } from "./warmStart";

const openChatFanOutStarted = new WeakSet<AppContext>();

/** The session forced out by the server: the sign-in screen, the cache kept. */
function signedOutByServer(app: AppContext): void {
  app.stores.session.update({ user: null });
  app.stores.channels.set({ channels: [], confirmed: false });
  app.stores.view.update({ selectedChannelId: null, jumpTarget: null });
}

/** Everything that lives while one user is signed in; answers its end. */
function startUserSession(app: AppContext): () => void {
  const client = app.services.realtime;
  void warmStart(app);
  app.seams.restorePendingSends(abortMultipartFor(app)).catch((error: unknown) => {
    console.error("[Upload] restoring unfinished sends failed:", error);
  });

  const stops: (() => void)[] = [];
  stops.push(app.seams.onMessageSent((channelId, message) => applyMessageSent(app, channelId, message)));
  stops.push(
    client.onPush((frame) => {
      try {
        dispatchPush(app, frame);
      } catch (error) {
        console.error(`[Push] ${frame.type} failed:`, error);
      }
    }),
  );
  const token = getAccessToken();
  if (token !== null) {
    client.connect(token);
    stops.push(
      client.onStatusChange((status) => {
        const connected = status === "connected";
        if (app.stores.session.get().connected !== connected) app.stores.session.update({ connected });
        if (connected) void runConnectedSteps(app);
      }),
    );
    stops.push(client.onAuthFail(() => signedOutByServer(app)));
  }
  return () => {
    for (const stop of stops.splice(0)) stop();
    if (app.stores.session.get().connected) app.stores.session.update({ connected: false });
  };
}

/** A change of the user's id: the open-chat state is the previous user's. */
function userIdChanged(app: AppContext, user: User | null): void {
  app.seams.resetOpenChat();
  if (app.stores.view.get().openChatSelection !== null) app.stores.view.update({ openChatSelection: null });
  if (user !== null && !openChatFanOutStarted.has(app)) {
    openChatFanOutStarted.add(app);
    app.seams.startOpenChatFanOut();
  }
}

export function startSession(app: AppContext): () => void {
  let userId: string | null = null;
  let userRecord: User | null = null;
  let endUserSession: (() => void) | null = null;

  const follow = () => {
    const { user } = app.stores.session.get();
    if (user !== userRecord) {
      userRecord = user;
      if (user !== null)
        ensureNotificationPermission().catch((error: unknown) => console.warn("[Notify] permission:", error));
    }
    const id = user?.id ?? null;
    if (id === userId) return;
    userId = id;
    endUserSession?.();
    endUserSession = null;
    userIdChanged(app, user);
    if (user !== null) endUserSession = startUserSession(app);
  };

  const stops = [listenForPageEvents(app), followLanguageForDevice(app), app.stores.session.subscribe(follow)];
  follow();
  return () => {
    for (const stop of stops.splice(0)) stop();
    endUserSession?.();
    endUserSession = null;
  };
}
