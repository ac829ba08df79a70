// The meeting screen against the stand-ins, as one participant: the
// real-time socket of ?ws= signed in with ?token= as ?userId= / ?nickname=,
// the storage server of ?storage=, and the process's meeting controller
// joined through the meeting area's seam. The test joins with
// window.__screen.results.join(meetingId, code) and calls the server with
// .rpc(method, params); .people() describes each person's tracks; the
// screen's close is logged as "closed".
import { useState } from "react";

import { AppContextProvider, createAppContext, type AppContext } from "../../../../web/app";
import { meetingManager, meetingSeams } from "../../../../web/calls";
import { MeetingScreen } from "../../../../web/calls/meeting/MeetingScreen";
import { RealtimeClient } from "../../../../web/server/realtimeClient";
import { normalizeUser, type User } from "../../../../web/server/records";
import type { RpcCall } from "../../../../web/server/rpcCatalogue";
import { storageSigningKey } from "../../../../web/server/serverConfig";
import { StorageClient } from "../../../../web/server/storage";
import { storeTokens } from "../../../../web/server/tokens";
import { fakeServices } from "../../../../web/widgets/testing/fakeServices";
import { logEvent, screenHooks } from "../screenHooks";

interface MeetingPageSession {
  app: AppContext;
  user: User;
}

let session: MeetingPageSession | null = null;

// Once per page, and only on this screen's page (every screen module is loaded on each).
function pageSession(): MeetingPageSession | null {
  if (session !== null) return session;
  const query = new URLSearchParams(location.search);
  const param = (name: string) => query.get(name) ?? "";
  const user = normalizeUser({ id: param("userId"), nickname: param("nickname") });
  if (user === null) return null;
  const storage = StorageClient.client();
  storage.initialize(param("storage"), { signSecret: storageSigningKey("local") });
  void storeTokens({ access_token: param("token") });
  const realtime = new RealtimeClient({ wsUrl: param("ws") }, null);
  const app = createAppContext(fakeServices({}, { realtime, storage }), { user });
  const seams = meetingSeams(app.services);
  realtime.connect(param("token"));
  screenHooks().results.join = (meetingId: string, code?: string) => seams.joinMeeting?.(meetingId, code, user.id);
  const rpc: RpcCall = (method, params) => realtime.rpc(method, params);
  screenHooks().results.rpc = rpc;
  // What a failing test prints: each person's tracks as the controller holds them.
  screenHooks().results.people = () =>
    meetingManager.getState().people.map((person) => ({
      name: person.name,
      tracks: (person.stream?.getTracks() ?? []).map(
        (track) => `${track.kind}:${track.readyState}${"muted" in track && track.muted ? ":muted" : ""}`,
      ),
    }));
  session = { app, user };
  return session;
}

export function MeetingScreenPage() {
  const [open, setOpen] = useState(true);
  const current = pageSession();
  if (current === null || !open) return null;
  return (
    <AppContextProvider value={current.app}>
      <MeetingScreen
        currentUser={current.user}
        onClose={() => {
          logEvent("closed");
          setOpen(false);
        }}
      />
    </AppContextProvider>
  );
}
