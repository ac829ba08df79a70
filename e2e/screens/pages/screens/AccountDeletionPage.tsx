// The delete-account dialog against the stand-ins, with its own teardown:
// signed in through the socket of ?ws= with the access token of ?token=,
// in the language of ?lang= (English when absent), over the fake bridge
// (its secret store answers every read, write and removal).
//
// The teardown ends in a reload, which wipes the page's records, so what
// the teardown did is kept in session storage (it survives the reload):
// the page's own steps (the socket disconnected, the cache emptied) and the
// bridge calls made up to the reload. After the reload the page shows
// ".account-deletion-reloaded" and logs "reloaded" instead of the dialog.
import { useEffect, useState } from "react";

import { AppContextProvider, createAppContext, type AppContext } from "../../../../web/app/index";
import { i18n } from "../../../../web/appearance/i18n";
import { RealtimeClient } from "../../../../web/server/realtimeClient";
import { normalizeUser } from "../../../../web/server/records";
import { storeTokens } from "../../../../web/server/tokens";
import { DeleteAccountDialog } from "../../../../web/settings/safety/DeleteAccountDialog";
import { fakeServices } from "../../../../web/widgets/testing/fakeServices";
import { logEvent, screenHooks } from "../screenHooks";

/** Session storage key of what the first load did (read by the test after the reload). */
const DELETION_JOURNAL_KEY = "accountDeletion.journal";
const OPENED_KEY = "accountDeletion.opened";

export interface DeletionJournal {
  steps: string[];
  shellCalls: { cmd: string; args: unknown }[];
}

/** The page's own teardown steps, in order; also in the screen's results as `steps` until the reload. */
const steps: string[] = [];

function keepJournal(): void {
  const journal: DeletionJournal = { steps, shellCalls: window.__fakeShell?.calls ?? [] };
  sessionStorage.setItem(DELETION_JOURNAL_KEY, JSON.stringify(journal));
}

let session: Promise<AppContext> | null = null;

async function signIn(): Promise<AppContext> {
  const query = new URLSearchParams(location.search);
  const token = query.get("token") ?? "";
  await i18n.changeLanguage(query.get("lang") ?? "en");
  const realtime = new RealtimeClient({ wsUrl: query.get("ws") ?? "" }, null);
  const disconnect = realtime.disconnect.bind(realtime);
  realtime.disconnect = () => {
    steps.push("disconnect");
    disconnect();
  };
  // The session is held before the socket opens, as after a sign-in.
  const refresh = `refresh-for-${token.slice(-8)}`;
  await storeTokens({ access_token: token, refresh_token: refresh });
  realtime.connect(token);
  const user = normalizeUser(await realtime.rpc("getMe"));
  await storeTokens({ access_token: token, refresh_token: refresh, user });
  const cache = {
    clearLocalCache: () => {
      steps.push("clearLocalCache");
      return Promise.resolve();
    },
  };
  return createAppContext(fakeServices(cache, { realtime }), { user });
}

// Read once per load: the reload finds the mark the first load left.
const reloaded = sessionStorage.getItem(OPENED_KEY) !== null;

export function AccountDeletionPage() {
  const [app, setApp] = useState<AppContext | null>(null);

  useEffect(() => {
    if (reloaded) {
      logEvent("reloaded");
      return;
    }
    sessionStorage.setItem(OPENED_KEY, "1");
    screenHooks().results.steps = steps;
    window.addEventListener("pagehide", keepJournal);
    session ??= signIn();
    let live = true;
    void session.then(
      (signedIn) => {
        if (!live) return;
        setApp(signedIn);
        logEvent("ready");
      },
      (error: unknown) => console.error("account deletion page: sign-in failed", error),
    );
    return () => {
      live = false;
    };
  }, []);

  if (reloaded) return <p className="account-deletion-reloaded">reloaded</p>;
  if (app === null) return null;
  return (
    <AppContextProvider value={app}>
      <DeleteAccountDialog onClose={() => logEvent("close")} />
    </AppContextProvider>
  );
}
