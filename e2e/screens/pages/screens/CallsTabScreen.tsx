// The sidebar on its calls tab in a 320 px column, over an in-page server
// answering the call history and meetings of each space from fixtures.
// ?history=empty answers empty lists; ?hold=method,... holds those calls
// until the test releases them. The test switches spaces and reads the
// server's calls through window.__calls; joins and chosen people go to the
// screen log ("join:meetingId:<id>", "join:code:<code>", "contact:<id>").
import { useEffect, useState } from "react";

import { AppContextProvider, createAppContext, PERSONAL_TENANT_ID, type Tab } from "../../../../web/app/appContext";
import { fakeServices } from "../../../../web/widgets/testing/fakeServices";
import { Sidebar } from "../../../../web/navigation";
import { normalizeUser, type User } from "../../../../web/server/records";
import { StorageClient } from "../../../../web/server/storage";
import { FakeChatServer } from "../fakeChatServer";
import { logEvent } from "../screenHooks";

export interface CallsTabControl {
  server: FakeChatServer;
  switchSpace(id: string): void;
}

declare global {
  interface Window {
    __calls?: CallsTabControl;
  }
}

/** The test names it too. */
const OTHER_SPACE = "55555555-5555-4555-8555-555555555555";

const ME = "me";
const USER = normalizeUser({ id: ME, nickname: "Me" }) as User;
const BOB = { id: "u-bob", nickname: "Bob", avatar_url: null };
const CAROL = { id: "u-carol", nickname: "Carol", avatar_url: "avatars/carol.png" };
const ME_WIRE = { id: ME, nickname: "Me" };

function minutesAgo(minutes: number): string {
  return new Date(Date.now() - minutes * 60_000).toISOString();
}

function personalCallLogs() {
  return [
    // A missed incoming video call.
    { id: "call-missed", caller_id: BOB.id, caller: BOB, callee: ME_WIRE, call_type: "video", ended_at: minutesAgo(1) },
    {
      id: "call-out",
      caller_id: ME,
      caller: ME_WIRE,
      callee: CAROL,
      call_type: "voice",
      connected_at: minutesAgo(4),
      duration_seconds: 65,
      ended_at: minutesAgo(3),
    },
    // A record that names nobody and no time.
    { id: "call-bare" },
  ];
}

function personalMeetings() {
  return {
    live: [
      { id: "live-team", title: "Standup", source: "participant", host_name: "Bob", participant_count: 3 },
      { id: "live-invite", title: "", source: "invited", host_name: "Dana", participant_count: 0 },
      // An invitation that names no host.
      { id: "live-bare", source: "invited" },
    ],
    recent: [
      {
        id: "done-1",
        title: "",
        other_names: "Bob, Carol",
        duration_seconds: 1830,
        participant_count: 3,
        ended_at: minutesAgo(2),
        created_at: minutesAgo(40),
      },
      // A meeting record with nothing but its id.
      { id: "done-bare" },
    ],
  };
}

function otherSpaceCallLogs() {
  return [{ id: "call-other-space", caller_id: ME, callee: { id: "u-eve", nickname: "Eve" }, ended_at: minutesAgo(5) }];
}

let built: { app: ReturnType<typeof createAppContext>; server: FakeChatServer } | null = null;

function build() {
  const query = new URLSearchParams(location.search);
  const server = new FakeChatServer("none", 0);
  const empty = query.get("history") === "empty";
  server.respond("getCallLogs", (params) => {
    if (empty) return { call_logs: [] };
    return { call_logs: params.tenant_id === OTHER_SPACE ? otherSpaceCallLogs() : personalCallLogs() };
  });
  server.respond("listMeetings", (params) =>
    empty || params.tenant_id !== "" ? { live: [], recent: [] } : personalMeetings(),
  );
  for (const method of (query.get("hold") ?? "").split(",")) if (method !== "") server.hold(method);
  const app = createAppContext({ ...fakeServices(), realtime: server.client() }, { user: USER });
  return { app, server };
}

export function CallsTabScreen() {
  StorageClient.client().initialize("http://storage.screens.test");
  built ??= build();
  const { app, server } = built;
  const [tab, setTab] = useState<Tab>("calls");
  const [space, setSpace] = useState(PERSONAL_TENANT_ID);

  useEffect(() => {
    window.__calls = { server, switchSpace: setSpace };
  }, [server]);

  return (
    <AppContextProvider value={app}>
      <div className="sidebar-wrapper" style={{ display: "flex", width: 320, height: "var(--app-vh, 100vh)" }}>
        <Sidebar
          currentUser={USER}
          channels={[]}
          selectedChannelId={null}
          activeTab={tab}
          currentTenantId={space}
          onSelectChannel={() => {}}
          onTabChange={setTab}
          onLogout={() => {}}
          onJoinMeeting={(request) =>
            logEvent("code" in request ? `join:code:${request.code}` : `join:meetingId:${request.meetingId}`)
          }
          onSelectContact={(user) => logEvent(`contact:${user.id}`)}
        />
      </div>
    </AppContextProvider>
  );
}
