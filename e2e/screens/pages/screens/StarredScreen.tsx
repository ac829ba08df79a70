// The starred pane against the stand-ins: the real-time socket of ?ws= with
// the access token of ?token= (Alice's), the channels of her personal
// workspace and of ?team= for the room names. The test switches the
// workspace through window.__starred; opening a message is logged as
// "open:<channel id>:<message id>".
import { useEffect, useState } from "react";

import { AppContextProvider, createAppContext, type AppContext } from "../../../../web/app/appContext";
import { fakeServices } from "../../../../web/widgets/testing/fakeServices";
import { StarredPane } from "../../../../web/conversation";
import { normalizeChannel, PERSONAL_TENANT_ID, type Channel } from "../../../../web/server/records";
import { readList } from "../../../../web/server/jsonRead";
import { RealtimeClient } from "../../../../web/server/realtimeClient";
import { storeTokens } from "../../../../web/server/tokens";
import { logEvent } from "../screenHooks";

const ALICE = "11111111-1111-4111-8111-111111111111";

declare global {
  interface Window {
    __starred?: { setTenant(tenantId: string): void };
  }
}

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

export function StarredScreen() {
  app ??= build();
  const { realtime } = app.services;
  const [tenantId, setTenantId] = useState(PERSONAL_TENANT_ID);
  const [channels, setChannels] = useState<Channel[]>([]);

  useEffect(() => {
    window.__starred = { setTenant: setTenantId };
    const team = new URLSearchParams(location.search).get("team") ?? "";
    void Promise.all(
      [PERSONAL_TENANT_ID, team].map((id) =>
        realtime.rpc("getChannels", { tenant_id: id }).then((answer) => readList(answer.channels, normalizeChannel)),
      ),
    ).then((lists) => {
      setChannels(lists.flat());
      logEvent("channels");
    });
  }, [realtime]);

  return (
    <AppContextProvider value={app}>
      <style>
        {".starred-screen { display: flex; flex-direction: column; width: 480px; height: 640px; padding: 16px; }"}
      </style>
      <div className="starred-screen">
        <StarredPane
          channels={channels}
          currentUserId={ALICE}
          tenantId={tenantId}
          onOpenMessage={(channelId, messageId) => logEvent(`open:${channelId}:${messageId}`)}
        />
      </div>
    </AppContextProvider>
  );
}
