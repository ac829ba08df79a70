// The settings panel against the stand-ins: the real-time socket of ?ws=
// with the access token of ?token=, the signed-in user from getMe, and the
// category of ?category=. Logged "ready" once the user has arrived.
import { useEffect, useState } from "react";

import { AppContextProvider, createAppContext, type AppContext } from "../../../../web/app/appContext";
import { normalizeUser, PERSONAL_TENANT_ID, type User } from "../../../../web/server/records";
import { RealtimeClient } from "../../../../web/server/realtimeClient";
import { storeTokens } from "../../../../web/server/tokens";
import { SettingsPanel } from "../../../../web/settings";
import { fakeServices } from "../../../../web/widgets/testing/fakeServices";
import { logEvent } from "../screenHooks";

let app: AppContext | null = null;

// Once per page, and only on this screen's page (every screen module is loaded on each).
function build(): AppContext {
  const query = new URLSearchParams(location.search);
  const token = query.get("token") ?? "";
  void storeTokens({ access_token: token });
  const realtime = new RealtimeClient({ wsUrl: query.get("ws") ?? "" }, null);
  realtime.connect(token);
  return createAppContext({ ...fakeServices(), realtime });
}

export function SettingsPanelScreen() {
  app ??= build();
  const { realtime } = app.services;
  const [user, setUser] = useState<User | null>(null);
  const category = new URLSearchParams(location.search).get("category") ?? "notifications";

  useEffect(() => {
    void realtime.rpc("getMe").then((answer) => {
      setUser(normalizeUser(answer));
      logEvent("ready");
    });
  }, [realtime]);

  if (user === null) return null;
  return (
    <AppContextProvider value={app}>
      <div style={{ width: 640, height: 720, display: "flex" }}>
        <SettingsPanel
          category={category}
          currentUser={user}
          isNarrow={false}
          tenants={[]}
          currentTenantId={PERSONAL_TENANT_ID}
          onSwitchTenant={() => {}}
          onBack={() => {}}
          updateAvailable={null}
          onUserSettingsChanged={() => logEvent("userSettingsChanged")}
          onChannelsChanged={() => {}}
          onReloadTenants={() => {}}
          channels={[]}
          onOpenMessage={() => {}}
        />
      </div>
    </AppContextProvider>
  );
}
