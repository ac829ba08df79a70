// The sidebar on its "Team chats" tab against the stand-ins: the real-time
// socket of ?ws= with the access token of ?token= (Alice's), starting in the
// workspace ?team=. The channel list of the space on screen is loaded from
// the server and reloaded when the sidebar asks. The test switches spaces
// through window.__publicChannels (the server is told first, as the root
// does); the sidebar's choices go to the screen log ("select:<id>",
// "tab:<tab>", "channels:<space>" after each load).
import { useCallback, useEffect, useState } from "react";

import { AppContextProvider, createAppContext, type AppContext, type Tab } from "../../../../web/app/appContext";
import { fakeServices } from "../../../../web/widgets/testing/fakeServices";
import { Sidebar } from "../../../../web/navigation";
import { readList } from "../../../../web/server/jsonRead";
import { RealtimeClient } from "../../../../web/server/realtimeClient";
import { normalizeChannel, normalizeUser, type Channel, type User } from "../../../../web/server/records";
import { storeTokens } from "../../../../web/server/tokens";
import { logEvent } from "../screenHooks";

const ALICE = normalizeUser({ id: "11111111-1111-4111-8111-111111111111", nickname: "Alice" }) as User;

export interface PublicChannelsControl {
  switchSpace(id: string, name: string): Promise<void>;
  showTab(tab: Tab): void;
  /** One round trip on the page's socket: answers sent before it have been received once it resolves. */
  ping(): Promise<void>;
}

declare global {
  interface Window {
    __publicChannels?: PublicChannelsControl;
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

export function PublicChannelsScreen() {
  app ??= build();
  const { realtime } = app.services;
  const query = new URLSearchParams(location.search);
  const [space, setSpace] = useState({ id: query.get("team") ?? "", name: query.get("teamName") ?? "" });
  const [tab, setTab] = useState<Tab>("public");
  const [channels, setChannels] = useState<Channel[]>([]);

  const loadChannels = useCallback(async () => {
    const answer = await realtime.rpc("getChannels", { tenant_id: space.id });
    setChannels(readList(answer.channels, normalizeChannel));
    logEvent(`channels:${space.id}`);
  }, [realtime, space.id]);

  useEffect(() => {
    void realtime.rpc("switchTenant", { tenant_id: space.id }).then(loadChannels);
  }, [realtime, space.id, loadChannels]);

  useEffect(() => {
    window.__publicChannels = {
      async switchSpace(id, name) {
        await realtime.rpc("switchTenant", { tenant_id: id });
        setSpace({ id, name });
      },
      showTab: setTab,
      async ping() {
        await realtime.rpc("ping", {});
      },
    };
  }, [realtime]);

  return (
    <AppContextProvider value={app}>
      <div className="sidebar-wrapper" style={{ display: "flex", width: 320, height: "var(--app-vh, 100vh)" }}>
        <Sidebar
          currentUser={ALICE}
          channels={channels}
          selectedChannelId={null}
          activeTab={tab}
          currentTenantId={space.id}
          currentTenantName={space.name}
          onRefreshChannels={loadChannels}
          onSelectChannel={(id) => logEvent(`select:${id}`)}
          onTabChange={(next) => {
            logEvent(`tab:${next}`);
            setTab(next);
          }}
          onLogout={() => {}}
        />
      </div>
    </AppContextProvider>
  );
}
