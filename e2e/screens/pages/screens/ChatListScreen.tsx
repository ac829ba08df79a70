// The sidebar on its chats tab against the stand-ins: the real-time socket
// of ?ws= with the access token of ?token= (the user ?me=). The list shows
// the current space's channels from getChannels, and "confirmed" only once
// that answer is in; "halvoren:channelsChanged" loads it again, as the
// root does. window.__chatList switches the space; the screen log holds
// "channels:<space>" for every list shown, "channelsChanged", every
// settled call as "answered:<method>" and every opened conversation as
// "select:<channel id>:<message id or ->".
import { useCallback, useEffect, useState } from "react";

import {
  AppContextProvider,
  CHANNELS_CHANGED_EVENT,
  createAppContext,
  type AppContext,
  type Tab,
} from "../../../../web/app";
import { fakeServices } from "../../../../web/widgets/testing/fakeServices";
import { Sidebar } from "../../../../web/navigation";
import { openChatSeams } from "../../../../web/openchat";
import { readList } from "../../../../web/server/jsonRead";
import { RealtimeClient } from "../../../../web/server/realtimeClient";
import {
  normalizeChannel,
  normalizeUser,
  PERSONAL_TENANT_ID,
  type Channel,
  type User,
} from "../../../../web/server/records";
import { StorageClient } from "../../../../web/server/storage";
import { storeTokens } from "../../../../web/server/tokens";
import { logEvent } from "../screenHooks";

declare global {
  interface Window {
    __chatList?: { switchSpace(id: string): void };
  }
}

let built: { app: AppContext; user: User } | null = null;

// Once per page, and only on this screen's page (every screen module is loaded on each).
function build() {
  const query = new URLSearchParams(location.search);
  const token = query.get("token") ?? "";
  void storeTokens({ access_token: token });
  const realtime = new RealtimeClient({ wsUrl: query.get("ws") ?? "" }, null);
  const rpc = realtime.rpc.bind(realtime);
  realtime.rpc = (method, params) => rpc(method, params).finally(() => logEvent(`answered:${method}`));
  realtime.connect(token);
  const user = normalizeUser({ id: query.get("me") ?? "", nickname: query.get("nickname") ?? "Me" }) as User;
  const services = { ...fakeServices(), realtime };
  // The sidebar asks the open-chat status as the main window does; the first steps offer open chat only when
  // the server offers it.
  openChatSeams(services);
  return { app: createAppContext(services, { user }), user };
}

export function ChatListScreen() {
  StorageClient.client().initialize("http://storage.screens.test");
  built ??= build();
  const { app, user } = built;
  const { realtime } = app.services;
  const [tab, setTab] = useState<Tab>("chats");
  const [space, setSpace] = useState(PERSONAL_TENANT_ID);
  const [list, setList] = useState<{ space: string; channels: Channel[]; confirmed: boolean }>({
    space,
    channels: [],
    confirmed: false,
  });

  const load = useCallback(async () => {
    const answer = await realtime.rpc("getChannels", { tenant_id: space });
    setList({ space, channels: readList(answer.channels, normalizeChannel), confirmed: true });
    logEvent(`channels:${space}`);
  }, [realtime, space]);

  useEffect(() => {
    window.__chatList = { switchSpace: setSpace };
    setList({ space, channels: [], confirmed: false });
    void load();
    const reload = () => {
      logEvent("channelsChanged");
      void load();
    };
    window.addEventListener(CHANNELS_CHANGED_EVENT, reload);
    return () => window.removeEventListener(CHANNELS_CHANGED_EVENT, reload);
  }, [load, space]);

  return (
    <AppContextProvider value={app}>
      <div className="sidebar-wrapper" style={{ display: "flex", width: 320, height: "var(--app-vh, 100vh)" }}>
        <Sidebar
          currentUser={user}
          channels={list.space === space ? list.channels : []}
          channelsConfirmed={list.space === space && list.confirmed}
          selectedChannelId={null}
          activeTab={tab}
          currentTenantId={space}
          onSwitchTenant={setSpace}
          onRefreshChannels={load}
          onSelectChannel={(id, messageId) => logEvent(`select:${id}:${messageId ?? "-"}`)}
          onTabChange={setTab}
          onLogout={() => {}}
        />
      </div>
    </AppContextProvider>
  );
}
