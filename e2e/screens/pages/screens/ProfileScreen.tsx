// The own profile pane against the stand-ins: the storage server of
// ?storage= (signed with the local profile's key), the real-time socket of
// ?ws=, the access token of ?token= and the user record as JSON in ?user=.
// Uploads take the page's REST paths, which the test routes to the stand-in
// API; the file dialog and file reads are the test's fake bridge. Every user
// record handed up is logged as "user:" + its JSON.
import { useState } from "react";

import { AppContextProvider, createAppContext, type AppContext } from "../../../../web/app";
import { normalizeUser, type User } from "../../../../web/server/records";
import { RealtimeClient } from "../../../../web/server/realtimeClient";
import { storageSigningKey } from "../../../../web/server/serverConfig";
import { StorageClient } from "../../../../web/server/storage";
import { storeTokens } from "../../../../web/server/tokens";
import { OwnProfile } from "../../../../web/settings";
import { fakeServices } from "../../../../web/widgets/testing/fakeServices";
import { logEvent } from "../screenHooks";

interface ScreenSession {
  user: User | null;
  app: AppContext;
}

let session: ScreenSession | null = null;

// Once per page, and only on this screen's page (every screen module is loaded on each).
function screenSession(): ScreenSession {
  if (session !== null) return session;
  const query = new URLSearchParams(location.search);
  const param = (name: string) => query.get(name) ?? "";
  const storage = StorageClient.client();
  storage.initialize(param("storage"), { signSecret: storageSigningKey("local") });
  // Outside the shell the token is kept in memory at once.
  void storeTokens({ access_token: param("token") });
  const realtime = new RealtimeClient({ wsUrl: param("ws") }, null);
  realtime.connect(param("token"));
  const user = normalizeUser(JSON.parse(param("user") || "{}") as unknown);
  session = { user, app: createAppContext(fakeServices({}, { realtime, storage })) };
  return session;
}

export function ProfileScreen() {
  const { app, user: first } = screenSession();
  const [user, setUser] = useState(first);
  if (user === null) return null;
  return (
    <AppContextProvider value={app}>
      <OwnProfile
        user={user}
        isNarrow={false}
        onClose={() => logEvent("closed")}
        onUserUpdate={(next) => {
          logEvent(`user:${JSON.stringify(next)}`);
          setUser(next);
        }}
      />
    </AppContextProvider>
  );
}
