// The chat background dialog against the stand-ins: the storage server of
// ?storage= (signed with the local profile's key), the real-time socket of
// ?ws= for updateMe, the access token of ?token=, the user's settings as
// JSON in ?settings=. Uploads take the page's REST paths, which the test
// routes to the stand-in API. The file chooser is the test's: it leaves the
// next pick in window.__screen.results.pick ({name, base64}, or null for a
// cancel).
import { useState } from "react";

import { ChatBackgroundDialog } from "../../../../web/appearance/ChatBackgroundDialog";
import type { PickedPhoto } from "../../../../web/appearance/chatBackgroundPhoto";
import { normalizeUser, type User } from "../../../../web/server/records";
import { RealtimeClient } from "../../../../web/server/realtimeClient";
import { storageSigningKey } from "../../../../web/server/serverConfig";
import { StorageClient } from "../../../../web/server/storage";
import { storeTokens } from "../../../../web/server/tokens";
import { logEvent, screenHooks } from "../screenHooks";

interface ScreenSession {
  user: User | null;
  realtime: RealtimeClient;
}

let session: ScreenSession | null = null;

// Once per page, and only on this screen's page (every screen module is loaded on each).
function screenSession(): ScreenSession {
  if (session !== null) return session;
  const query = new URLSearchParams(location.search);
  const param = (name: string) => query.get(name) ?? "";
  StorageClient.client().initialize(param("storage"), { signSecret: storageSigningKey("local") });
  // Outside the shell the token is kept in memory at once.
  void storeTokens({ access_token: param("token") });
  const realtime = new RealtimeClient({ wsUrl: param("ws") }, null);
  realtime.connect(param("token"));
  const user = normalizeUser({
    id: "11111111-1111-4111-8111-111111111111",
    nickname: "Alice",
    settings: JSON.parse(param("settings") || "{}") as unknown,
  });
  session = { user, realtime };
  return session;
}

function testPick(): Promise<PickedPhoto | null> {
  const pick = screenHooks().results.pick as { name: string; base64: string } | null | undefined;
  if (pick === undefined) return Promise.reject(new Error("the test left no pick"));
  if (pick === null) return Promise.resolve(null);
  const bytes = Uint8Array.from(atob(pick.base64), (c) => c.charCodeAt(0));
  return Promise.resolve({ name: pick.name, bytes });
}

export function ChatBackgroundScreen() {
  const [open, setOpen] = useState(true);
  const { user, realtime } = screenSession();
  if (user === null || !open) return null;
  return (
    <ChatBackgroundDialog
      currentUser={user}
      onClose={() => {
        logEvent("closed");
        setOpen(false);
      }}
      onSaved={() => logEvent("saved")}
      services={{
        pickPhoto: (filterName) => {
          logEvent(`pick:${filterName}`);
          return testPick();
        },
        updateMe: (params) => realtime.rpc("updateMe", params),
      }}
    />
  );
}
