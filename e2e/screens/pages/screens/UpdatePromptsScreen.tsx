// The update prompts over an otherwise empty page. The version check is
// answered from the query (?release=1.0.61&min=1.0.0&message=...); the
// program's version and the self-update extension come from the fake
// bridge. The test reaches the update store and a fresh check through
// window.__updates; ?beneath=1 adds a dialog under the prompt.
import { useEffect, useState } from "react";

import { createAppContext, AppContextProvider, type UpdateState } from "../../../../web/app/appContext";
import { defaultServices } from "../../../../web/app/services";
import { checkForUpdate, startUpdateChecks, UpdatePrompts } from "../../../../web/app/updates";
import { useEscapeClose } from "../../../../web/widgets/escapeStack";
import { logEvent } from "../screenHooks";

declare global {
  interface Window {
    __updates: {
      state: () => UpdateState;
      set: (fields: Partial<UpdateState>) => void;
      check: () => Promise<void>;
    };
  }
}

function versionAnswer(): Promise<Response> {
  const query = new URLSearchParams(location.search);
  const release = {
    version: query.get("release") ?? "1.0.60",
    min_version: query.get("min") ?? "1.0.0",
    update_message: query.get("message") ?? "",
    update_url: query.get("url") ?? "",
  };
  return Promise.resolve(Response.json({ release }));
}

/** A dialog opened before the prompt (?beneath=1), which Escape would close were it on top. */
function DialogBeneath() {
  useEscapeClose(() => logEvent("closed:beneath"));
  return <div className="dialog-beneath">Settings</div>;
}

export function UpdatePromptsScreen() {
  const [app] = useState(() => createAppContext({ ...defaultServices(), fetch: versionAnswer }));
  useEffect(() => {
    window.__updates = {
      state: () => app.stores.update.get(),
      set: (fields) => app.stores.update.update(fields),
      check: () => checkForUpdate(app),
    };
    return startUpdateChecks(app);
  }, [app]);
  return (
    <AppContextProvider value={app}>
      {new URLSearchParams(location.search).has("beneath") && <DialogBeneath />}
      <UpdatePrompts />
    </AppContextProvider>
  );
}
