// The sidebar on its contacts tab in a 320 px column, over an in-page
// server answering the friends of the personal space and the members of
// the workspace "Northwind" (the user is an admin there), and the lookup by
// username from fixtures. ?hold=method,... holds those calls until the test
// releases them. The add-contact dialog opens from the screen's own
// "open-add-contact" button (the header's lives in the sidebar's frame).
// The test switches spaces and tabs and reads the server's calls through
// window.__contacts; chosen people go to the screen log ("contact:<id>",
// "profile", "added").
import { useEffect, useState } from "react";

import { AppContextProvider, createAppContext, PERSONAL_TENANT_ID, type Tab } from "../../../../web/app/appContext";
import { fakeServices } from "../../../../web/widgets/testing/fakeServices";
import { Sidebar } from "../../../../web/navigation";
import { AddContactDialog } from "../../../../web/navigation/AddContactDialog";
import { useInviteLink } from "../../../../web/navigation/useInviteLink";
import { normalizeTenant, normalizeUser, type Tenant, type User } from "../../../../web/server/records";
import { StorageClient } from "../../../../web/server/storage";
import { FakeChatServer } from "../fakeChatServer";
import { logEvent } from "../screenHooks";

export interface ContactsTabControl {
  server: FakeChatServer;
  switchSpace(id: string): void;
  switchTab(tab: Tab): void;
}

declare global {
  interface Window {
    __contacts?: ContactsTabControl;
  }
}

/** The test names it too. */
const NORTHWIND = "66666666-6666-4666-8666-666666666666";

const ME_WIRE = { id: "me", nickname: "Me", username: "me_id", status_message: "Working from home" };
const USER = normalizeUser(ME_WIRE) as User;
const TENANTS = [
  normalizeTenant({ id: PERSONAL_TENANT_ID, name: "" }),
  normalizeTenant({ id: NORTHWIND, name: "Northwind", my_role: "admin" }),
] as Tenant[];

const FRIENDS = [
  { id: "u-bob", nickname: "Bob", username: "bob", status_message: "On call today" },
  { id: "u-user10", nickname: "user10" },
  { id: "u-user2", nickname: "user2" },
  { id: "u-user1", nickname: "user1", email: "first@example.test" },
  // A record with nothing but its id.
  { id: "u-bare" },
];

const MEMBERS = [
  { user_id: "me", role: "admin", user: ME_WIRE },
  { user_id: "u-olga", role: "owner", user: { id: "u-olga", nickname: "Olga" } },
  { user_id: "u-ann", role: "admin", user: { id: "u-ann", nickname: "Ann" } },
  { user_id: "u-ted", role: "member", user: { id: "u-ted", nickname: "Ted" } },
  // A member whose user the server left out.
  { user_id: "u-ghost", role: "member" },
];

const BY_USERNAME: Record<string, unknown[]> = {
  dave: [{ id: "u-dave", nickname: "Dave", username: "dave" }],
  bob: [FRIENDS[0]],
  me_id: [ME_WIRE],
};

let built: { app: ReturnType<typeof createAppContext>; server: FakeChatServer } | null = null;

function build() {
  const query = new URLSearchParams(location.search);
  const server = new FakeChatServer("none", 0);
  let friends = [...FRIENDS];
  server.respond("getFriends", () => ({ friends }));
  server.respond("getTenantMembers", (params) => ({ members: params.tenant_id === NORTHWIND ? MEMBERS : [] }));
  server.respond("findUserByUsername", (params) => ({ users: BY_USERNAME[String(params.username)] ?? [] }));
  server.respond("addFriend", (params) => {
    const added = Object.values(BY_USERNAME)
      .flat()
      .find((user) => (user as { id: string }).id === params.user_id);
    if (added !== undefined) friends = [...friends, added as (typeof FRIENDS)[number]];
    return {};
  });
  server.respond("removeFriend", (params) => {
    friends = friends.filter((friend) => friend.id !== params.user_id);
    return {};
  });
  // The calls tab, for a test that leaves the contacts tab.
  server.respond("getCallLogs", () => ({ call_logs: [] }));
  server.respond("listMeetings", () => ({ live: [], recent: [] }));
  server.respond("createInviteLink", (params) => ({ url: `https://halvoren.example/i/${String(params.type)}` }));
  for (const method of (query.get("hold") ?? "").split(",")) if (method !== "") server.hold(method);
  const app = createAppContext({ ...fakeServices(), realtime: server.client() }, { user: USER });
  return { app, server };
}

function AddContactOpener({ space }: { space: string }) {
  const personal = space === PERSONAL_TENANT_ID;
  const inviteLink = useInviteLink(personal);
  const [open, setOpen] = useState(false);
  return (
    <>
      <button type="button" className="open-add-contact" onClick={() => setOpen(true)}>
        open
      </button>
      {open && (
        <AddContactDialog
          currentUser={USER}
          currentTenantId={space}
          personal={personal}
          alreadyAdded={new Set(["u-bob"])}
          inviteLink={inviteLink}
          onAdded={() => logEvent("added")}
          onClose={() => setOpen(false)}
        />
      )}
    </>
  );
}

export function ContactsTabScreen() {
  StorageClient.client().initialize("http://storage.screens.test");
  built ??= build();
  const { app, server } = built;
  const [space, setSpace] = useState(PERSONAL_TENANT_ID);
  const [selected, setSelected] = useState<string | null>(null);
  const [tab, setTab] = useState<Tab>("contacts");

  useEffect(() => {
    window.__contacts = { server, switchSpace: setSpace, switchTab: setTab };
  }, [server]);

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
          onSelectChannel={() => {}}
          onTabChange={setTab}
          onLogout={() => {}}
          selectedContactId={selected}
          onSelectContact={(user) => {
            setSelected(user.id);
            logEvent(`contact:${user.id}`);
          }}
          onShowProfile={() => logEvent("profile")}
        />
      </div>
      <AddContactOpener space={space} />
    </AppContextProvider>
  );
}
