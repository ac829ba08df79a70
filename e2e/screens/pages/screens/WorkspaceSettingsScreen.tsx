// The workspace category of the settings against the stand-ins: signed in
// through the socket of ?ws= with the access token of ?token=, the
// workspaces from getMyTenants. The screen log holds "ready" once the list
// is shown, "reload" for each reload of the list and "switch:" + id for
// each switch of the space.
import { useEffect, useState } from "react";

import { AppContextProvider, createAppContext, type AppContext } from "../../../../web/app/index";
import { readList } from "../../../../web/server/jsonRead";
import { RealtimeClient } from "../../../../web/server/realtimeClient";
import { normalizeTenant, normalizeUser, type Tenant, type User } from "../../../../web/server/records";
import { storageSigningKey } from "../../../../web/server/serverConfig";
import { StorageClient } from "../../../../web/server/storage";
import { storeTokens } from "../../../../web/server/tokens";
import { WorkspaceSettings } from "../../../../web/settings/workspace/WorkspaceSettings";
import { fakeServices } from "../../../../web/widgets/testing/fakeServices";
import { logEvent } from "../screenHooks";

interface WorkspaceSession {
  app: AppContext;
  user: User;
  realtime: RealtimeClient;
}

let session: Promise<WorkspaceSession | null> | null = null;

// Once per page, and only on this screen's page (every screen module is loaded on each).
async function signIn(): Promise<WorkspaceSession | null> {
  const query = new URLSearchParams(location.search);
  const param = (name: string) => query.get(name) ?? "";
  StorageClient.client().initialize(param("storage"), { signSecret: storageSigningKey("local") });
  await storeTokens({ access_token: param("token") });
  const realtime = new RealtimeClient({ wsUrl: param("ws") }, null);
  realtime.connect(param("token"));
  const user = normalizeUser(await realtime.rpc("getMe"));
  if (user === null) {
    logEvent("missing:user");
    return null;
  }
  const services = fakeServices({}, { realtime, storage: StorageClient.client() });
  return { app: createAppContext(services, { user }), user, realtime };
}

async function loadTenants(realtime: RealtimeClient): Promise<Tenant[]> {
  const answer = await realtime.rpc("getMyTenants");
  return readList(answer.tenants, normalizeTenant);
}

export function WorkspaceSettingsScreen() {
  const [shown, setShown] = useState<WorkspaceSession | null>(null);
  const [tenants, setTenants] = useState<Tenant[] | null>(null);
  const [currentTenantId, setCurrentTenantId] = useState(new URLSearchParams(location.search).get("tenant") ?? "");

  useEffect(() => {
    session ??= signIn();
    let live = true;
    void session
      .then(async (signedIn) => {
        if (!live || signedIn === null) return;
        const loaded = await loadTenants(signedIn.realtime);
        setShown(signedIn);
        setTenants(loaded);
      })
      .catch((error: unknown) => console.error("workspace settings page: sign-in failed", error));
    return () => {
      live = false;
    };
  }, []);

  useEffect(() => {
    if (shown !== null && tenants !== null) logEvent("ready");
  }, [shown, tenants]);

  if (shown === null || tenants === null) return null;
  const reload = () => {
    logEvent("reload");
    loadTenants(shown.realtime).then(setTenants, (error: unknown) => console.error("reload failed", error));
  };
  return (
    <AppContextProvider value={shown.app}>
      <WorkspaceSettings
        currentUser={shown.user}
        tenants={tenants}
        currentTenantId={currentTenantId}
        onSwitchTenant={(id) => {
          logEvent(`switch:${id}`);
          setCurrentTenantId(id);
        }}
        onReloadTenants={reload}
        onChannelsChanged={() => logEvent("channelsChanged")}
      />
    </AppContextProvider>
  );
}
