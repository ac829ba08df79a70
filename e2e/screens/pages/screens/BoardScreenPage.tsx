// The board screen as a conversation opens it, against the stand-ins:
// signed in through the socket of ?ws= with the access token of ?token=,
// for the channel ?channel= (an id) of the workspace ?tenant=, pictures and
// attachments from the storage server of ?storage= (signed with the local
// profile's key). The signed-in user comes from getMe and the channel from
// getChannels, as the main window has them. REST paths stay on the page's
// origin; the test routes them to the stand-in API (harness/boardScreen.ts
// opens the page that way). The screen log holds "ready" once the screen
// is shown, "missing:channel" when the channel is not among the user's,
// and "close" for the screen's close button.
import { useEffect, useState } from "react";

import { AppContextProvider, createAppContext, type AppContext } from "../../../../web/app/index";
import { ChannelBoardScreen } from "../../../../web/boards/index";
import { readList } from "../../../../web/server/jsonRead";
import { RealtimeClient } from "../../../../web/server/realtimeClient";
import { normalizeChannel, normalizeUser, type Channel } from "../../../../web/server/records";
import { storageSigningKey } from "../../../../web/server/serverConfig";
import { StorageClient } from "../../../../web/server/storage";
import { storeTokens } from "../../../../web/server/tokens";
import { fakeServices } from "../../../../web/widgets/testing/fakeServices";
import { logEvent } from "../screenHooks";

interface BoardSession {
  app: AppContext;
  channel: Channel;
}

let session: Promise<BoardSession | null> | null = null;

// Once per page, and only on this screen's page (every screen module is loaded on each).
async function signIn(): Promise<BoardSession | null> {
  const query = new URLSearchParams(location.search);
  const param = (name: string) => query.get(name) ?? "";
  StorageClient.client().initialize(param("storage"), { signSecret: storageSigningKey("local") });
  // Outside the shell the token is kept in memory at once.
  await storeTokens({ access_token: param("token") });
  const realtime = new RealtimeClient({ wsUrl: param("ws") }, null);
  // Calls wait in the client until the socket is open.
  realtime.connect(param("token"));
  const user = normalizeUser(await realtime.rpc("getMe"));
  const listed = await realtime.rpc("getChannels", { tenant_id: param("tenant") });
  const channel = readList(listed.channels, normalizeChannel).find((each) => each.id === param("channel"));
  if (user === null || channel === undefined) {
    logEvent(user === null ? "missing:user" : "missing:channel");
    return null;
  }
  const services = fakeServices(
    {},
    { realtime, storage: StorageClient.client(), fetch: (url, init) => fetch(url, init) },
  );
  return { app: createAppContext(services, { user }), channel };
}

export function BoardScreenPage() {
  const [shown, setShown] = useState<BoardSession | null>(null);
  const [open, setOpen] = useState(true);

  useEffect(() => {
    session ??= signIn();
    let live = true;
    void session.then(
      (signedIn) => {
        if (!live || signedIn === null) return;
        setShown(signedIn);
      },
      (error: unknown) => console.error("board screen page: sign-in failed", error),
    );
    return () => {
      live = false;
    };
  }, []);

  useEffect(() => {
    if (shown !== null) logEvent("ready");
  }, [shown]);

  if (shown === null || !open) return null;
  return (
    <AppContextProvider value={shown.app}>
      <ChannelBoardScreen
        channel={shown.channel}
        onClose={() => {
          logEvent("close");
          setOpen(false);
        }}
      />
    </AppContextProvider>
  );
}
