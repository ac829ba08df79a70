// A signed-in page with the call area only, against the stand-ins: the
// real-time socket of ?ws= with the access token of ?token=, signed in as
// ?me= (id) / ?name= (nickname), the call pushes handed to the call area's
// seams as the root's dispatch does, the ICE list refreshed on connect, and
// the root's call screen host. window.__screen.results.call(peer, video)
// places a call as the profile panel's call button does.
import { useMemo } from "react";

import { AppContextProvider, createAppContext, type AppContext } from "../../../../web/app/index";
import { CallScreenHost, callSeams } from "../../../../web/calls/index";
import type { CallPeer } from "../../../../web/conversation/index";
import { normalizeUser } from "../../../../web/server/records";
import { RealtimeClient } from "../../../../web/server/realtimeClient";
import { storageSigningKey } from "../../../../web/server/serverConfig";
import { StorageClient } from "../../../../web/server/storage";
import { storeTokens } from "../../../../web/server/tokens";
import { fakeServices } from "../../../../web/widgets/testing/fakeServices";
import { logEvent, screenHooks } from "../screenHooks";

let app: AppContext | null = null;

// Once per page, and only on this screen's page (every screen module is loaded on each).
function callsApp(): AppContext {
  if (app !== null) return app;
  const query = new URLSearchParams(location.search);
  const param = (name: string) => query.get(name) ?? "";
  StorageClient.client().initialize(param("storage"), { signSecret: storageSigningKey("local") });
  // Outside the shell the token is kept in memory at once.
  void storeTokens({ access_token: param("token") });
  const realtime = new RealtimeClient({ wsUrl: param("ws") }, null);
  const services = fakeServices({}, { realtime, storage: StorageClient.client() });
  const user = normalizeUser({ id: param("me"), nickname: param("name") });
  const made = createAppContext(services, { user, seams: callSeams(services) });
  realtime.onPush((frame) => {
    if (frame.type.startsWith("call.")) made.seams.handleCallEvent(frame);
  });
  realtime.onStatusChange((status) => {
    logEvent(`status:${status}`);
    if (status === "connected")
      made.seams.refreshIceServers().catch((error: unknown) => logEvent(`ice-failed:${String(error)}`));
  });
  realtime.connect(param("token"));
  screenHooks().results.call = (peer: CallPeer, video: boolean) => made.seams.startCall(peer, video);
  app = made;
  return made;
}

export function CallsScreen() {
  const context = useMemo(callsApp, []);
  const user = context.stores.session.get().user;
  if (user === null) return null;
  return (
    <AppContextProvider value={context}>
      <CallScreenHost app={context} user={user} />
    </AppContextProvider>
  );
}
