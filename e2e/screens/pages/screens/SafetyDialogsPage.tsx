// The account and safety dialogs against the stand-ins: signed in through
// the socket of ?ws= with the access token of ?token=; ?dialog= picks the
// dialog ("phone" or "feedback"). The screen log holds "ready" once it is
// shown and "close" when the dialog closes.
import { useEffect, useState } from "react";

import { AppContextProvider, createAppContext, type AppContext } from "../../../../web/app/index";
import { RealtimeClient } from "../../../../web/server/realtimeClient";
import { normalizeUser } from "../../../../web/server/records";
import { storeTokens } from "../../../../web/server/tokens";
import { FeedbackDialog } from "../../../../web/settings/safety/FeedbackDialog";
import { PhoneVerifyModal } from "../../../../web/settings/safety/PhoneVerifyModal";
import { fakeServices } from "../../../../web/widgets/testing/fakeServices";
import { logEvent } from "../screenHooks";

let session: Promise<AppContext> | null = null;

async function signIn(): Promise<AppContext> {
  const query = new URLSearchParams(location.search);
  const token = query.get("token") ?? "";
  await storeTokens({ access_token: token });
  const realtime = new RealtimeClient({ wsUrl: query.get("ws") ?? "" }, null);
  realtime.connect(token);
  const user = normalizeUser(await realtime.rpc("getMe"));
  return createAppContext(fakeServices({}, { realtime }), { user });
}

export function SafetyDialogsPage() {
  const [app, setApp] = useState<AppContext | null>(null);
  const [open, setOpen] = useState(true);
  const dialog = new URLSearchParams(location.search).get("dialog");

  useEffect(() => {
    session ??= signIn();
    let live = true;
    void session.then(
      (signedIn) => {
        if (live) setApp(signedIn);
      },
      (error: unknown) => console.error("safety dialogs page: sign-in failed", error),
    );
    return () => {
      live = false;
    };
  }, []);

  useEffect(() => {
    if (app !== null) logEvent("ready");
  }, [app]);

  if (app === null || !open) return null;
  const close = () => {
    setOpen(false);
    logEvent("close");
  };
  return (
    <AppContextProvider value={app}>
      {dialog === "phone" ? <PhoneVerifyModal changing={false} onClose={close} /> : <FeedbackDialog onClose={close} />}
    </AppContextProvider>
  );
}
