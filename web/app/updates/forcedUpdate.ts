// The server's push that this version may no longer be used. The prompt it
// opens stays until the program restarts.
import type { AppContext } from "../appContext";
import { releaseUrl } from "./releaseUrl";

export function showForcedUpdate(app: AppContext, version: string | undefined, url: string | undefined): void {
  app.stores.update.update({
    forced: {
      version: typeof version === "string" ? version : "",
      updateMessage: undefined,
      updateUrl: releaseUrl(url),
    },
  });
}
