// The sidebar's frame in a 320 px column with three spaces (the personal
// one, "Northwind" with 150 unread messages, "Lunch club"), over an in-page
// server that answers nothing. The screen keeps the tab, the space and the
// settings category as the root would and logs what the sidebar reports:
// "switch:<id>", "tab:<tab>", "category:<id>", "create:<mode>".
import { useState } from "react";

import { AppContextProvider, createAppContext, PERSONAL_TENANT_ID, type Tab } from "../../../../web/app/appContext";
import { fakeServices } from "../../../../web/widgets/testing/fakeServices";
import { Sidebar } from "../../../../web/navigation";
import { normalizeTenant, normalizeUser, type Tenant, type User } from "../../../../web/server/records";
import { StorageClient } from "../../../../web/server/storage";
import { FakeChatServer } from "../fakeChatServer";
import { logEvent } from "../screenHooks";

/** The tests name them too. */
const NORTHWIND = "11111111-1111-4111-8111-111111111111";
const LUNCH = "22222222-2222-4222-8222-222222222222";

const USER = normalizeUser({ id: "me", nickname: "alice", username: "alice" }) as User;
const TENANTS = [
  { id: PERSONAL_TENANT_ID, name: "alice", type: "personal" },
  { id: NORTHWIND, name: "Northwind", slug: "northwind", type: "business", owner_id: "me", unread_count: 150 },
  { id: LUNCH, name: "Lunch club", slug: "lunch", type: "business", owner_id: "u-bob", owner_name: "Bob" },
].map((raw) => normalizeTenant(raw) as Tenant);

let app: ReturnType<typeof createAppContext> | null = null;

export function SidebarFrameScreen() {
  StorageClient.client().initialize("http://storage.screens.test");
  app ??= createAppContext({ ...fakeServices(), realtime: new FakeChatServer("none", 0).client() }, { user: USER });
  const [tab, setTab] = useState<Tab>("chats");
  const [space, setSpace] = useState(PERSONAL_TENANT_ID);
  const [category, setCategory] = useState("general");

  return (
    <AppContextProvider value={app}>
      <div className="sidebar-wrapper" style={{ display: "flex", width: 320, height: "var(--app-vh, 100vh)" }}>
        <Sidebar
          currentUser={USER}
          channels={[]}
          selectedChannelId={null}
          activeTab={tab}
          tenants={TENANTS}
          currentTenantId={space}
          onSwitchTenant={(id) => {
            logEvent(`switch:${id}`);
            setSpace(id);
          }}
          onSelectChannel={() => {}}
          onTabChange={(next) => {
            logEvent(`tab:${next}`);
            setTab(next);
          }}
          selectedSettingsCategory={category}
          onSelectSettingsCategory={(id) => {
            logEvent(`category:${id}`);
            setCategory(id);
          }}
          onCreateChannel={(mode) => logEvent(`create:${mode}`)}
          onLogout={() => {}}
        />
      </div>
    </AppContextProvider>
  );
}
