// The open-chat pane against the stand-ins, signed in through the socket of
// ?ws= with the access token of ?token=: the open-chat store bound to that
// socket as at boot, its pushes fanned out, the status and lists loaded,
// and the pane showing ?kind= / ?id= at first. The pane's choices go to
// the screen log ("select:<kind>:<id>" or "select:none"); the test changes
// the selection through window.__openChatRoom.select.
import { useEffect, useState } from "react";

import { AppContextProvider, createAppContext, type AppContext } from "../../../../web/app/index";
import { openChatSeams, OpenChatPane, openChatStore, type OpenChatSelection } from "../../../../web/openchat/index";
import { startOpenChatPush } from "../../../../web/openchat/store";
import { RealtimeClient } from "../../../../web/server/realtimeClient";
import { storageSigningKey } from "../../../../web/server/serverConfig";
import { StorageClient } from "../../../../web/server/storage";
import { storeTokens } from "../../../../web/server/tokens";
import { fakeServices } from "../../../../web/widgets/testing/fakeServices";
import { logEvent } from "../screenHooks";

declare global {
  interface Window {
    __openChatRoom?: { select(selection: OpenChatSelection | null): void };
  }
}

let app: AppContext | null = null;
let markListsLoaded: () => void = () => {};
const listsLoaded = new Promise<void>((done) => {
  markListsLoaded = done;
});

// Once per page, and only on this screen's page (every screen module is loaded on each).
function build(): AppContext {
  const query = new URLSearchParams(location.search);
  const param = (name: string) => query.get(name) ?? "";
  StorageClient.client().initialize(param("storage"), { signSecret: storageSigningKey("local") });
  void storeTokens({ access_token: param("token") });
  const realtime = new RealtimeClient({ wsUrl: param("ws") }, null);
  const services = fakeServices({}, { realtime, storage: StorageClient.client() });
  const made = createAppContext(services, { seams: openChatSeams(services) });
  startOpenChatPush();
  realtime.onStatusChange((status) => {
    if (status !== "connected") return;
    void openChatStore
      .loadStatus()
      .then(() => openChatStore.refresh())
      .then(() => {
        logEvent("lists");
        markListsLoaded();
      });
  });
  realtime.connect(param("token"));
  return made;
}

function firstSelection(): OpenChatSelection | null {
  const query = new URLSearchParams(location.search);
  const kind = query.get("kind");
  const id = query.get("id");
  if (id === null || (kind !== "room" && kind !== "dm" && kind !== "preview")) return null;
  return { kind, id };
}

export function OpenChatRoomPage() {
  app ??= build();
  const [selection, setSelection] = useState<OpenChatSelection | null>(firstSelection);
  const [ready, setReady] = useState(false);

  useEffect(() => {
    window.__openChatRoom = { select: setSelection };
    // The pane opens once the lists are in, as the tab would show it.
    void listsLoaded.then(() => setReady(true));
  }, []);

  const select = (next: OpenChatSelection | null) => {
    logEvent(next === null ? "select:none" : `select:${next.kind}:${next.id}`);
    setSelection(next);
  };

  return (
    <AppContextProvider value={app}>
      <div style={{ display: "flex", height: "var(--app-vh, 100vh)" }}>
        {ready && <OpenChatPane selection={selection} onSelect={select} isNarrow={false} />}
      </div>
    </AppContextProvider>
  );
}
