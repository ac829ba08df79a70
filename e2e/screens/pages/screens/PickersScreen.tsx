// The people dialogs against the stand-ins: the real-time socket of ?ws=
// with the access token of ?token= (Alice's). ?dialog=create opens the
// new-conversation dialog (?mode= fixes its first mode); ?dialog=invite the
// add-members dialog for the channel ?channel= of the personal space or of
// ?team=. The test switches the space through window.__pickers; the
// dialogs' reports go to the screen log ("created:<channel id>",
// "meeting:<id>", "close", "createWorkspace"), and "ready" once the
// dialog is up.
import { useEffect, useState } from "react";

import { AppContextProvider, createAppContext, type AppContext } from "../../../../web/app/appContext";
import { fakeServices } from "../../../../web/widgets/testing/fakeServices";
import { CreateChannelModal, InviteMembersModal, type NewConversationMode } from "../../../../web/navigation";
import { readList } from "../../../../web/server/jsonRead";
import { normalizeChannel, normalizeUser, PERSONAL_TENANT_ID, type Channel } from "../../../../web/server/records";
import { RealtimeClient } from "../../../../web/server/realtimeClient";
import { StorageClient } from "../../../../web/server/storage";
import { storeTokens } from "../../../../web/server/tokens";
import { logEvent } from "../screenHooks";

const ALICE = normalizeUser({ id: "11111111-1111-4111-8111-111111111111", nickname: "Alice" });

declare global {
  interface Window {
    __pickers?: {
      switchSpace(tenantId: string): void;
      /** Answers once every answer sent before it on the socket has arrived. */
      ping(): Promise<void>;
    };
  }
}

let app: AppContext | null = null;

// Once per page, and only on this screen's page (every screen module is loaded on each).
function build(): AppContext {
  const query = new URLSearchParams(location.search);
  const token = query.get("token") ?? "";
  void storeTokens({ access_token: token });
  StorageClient.client().initialize("http://storage.screens.test");
  const realtime = new RealtimeClient({ wsUrl: query.get("ws") ?? "" }, null);
  realtime.connect(token);
  return createAppContext({ ...fakeServices(), realtime });
}

function modeOf(value: string | null): NewConversationMode | undefined {
  return value === "dm" || value === "group" || value === "meeting" ? value : undefined;
}

export function PickersScreen() {
  app ??= build();
  const { realtime } = app.services;
  const query = new URLSearchParams(location.search);
  const [space, setSpace] = useState(query.get("space") ?? PERSONAL_TENANT_ID);
  const [open, setOpen] = useState(true);
  const [channel, setChannel] = useState<Channel | null>(null);
  const dialog = query.get("dialog");
  const channelId = query.get("channel") ?? "";

  useEffect(() => {
    window.__pickers = {
      switchSpace: setSpace,
      ping: () => realtime.rpc("ping", {}).then(() => {}),
    };
    if (dialog !== "invite") {
      logEvent("ready");
      return;
    }
    const team = new URLSearchParams(location.search).get("team") ?? "";
    void Promise.all(
      [PERSONAL_TENANT_ID, team].map((id) =>
        realtime.rpc("getChannels", { tenant_id: id }).then((answer) => readList(answer.channels, normalizeChannel)),
      ),
    ).then((lists) => {
      setChannel(lists.flat().find((listed) => listed.id === channelId) ?? null);
      logEvent("ready");
    });
  }, [realtime, dialog, channelId]);

  const close = () => {
    logEvent("close");
    setOpen(false);
  };

  if (ALICE === null || !open) return null;
  return (
    <AppContextProvider value={app}>
      {dialog === "invite" && channel !== null && (
        <InviteMembersModal
          channel={channel}
          currentUser={ALICE}
          currentTenantId={space}
          onClose={close}
          onCreateWorkspace={() => logEvent("createWorkspace")}
        />
      )}
      {dialog !== "invite" && (
        <CreateChannelModal
          currentUser={ALICE}
          currentTenantId={space}
          initialMode={modeOf(query.get("mode"))}
          onClose={close}
          onCreated={(created) => logEvent(`created:${created.id}`)}
          onMeetingCreated={(id) => logEvent(`meeting:${id}`)}
          onCreateWorkspace={() => logEvent("createWorkspace")}
        />
      )}
    </AppContextProvider>
  );
}
