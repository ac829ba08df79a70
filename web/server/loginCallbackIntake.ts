// Where a browser sign-in comes back: the loopback listener's event, the
// links the program was started with, and the links the desktop hands over
// later. Runs while the sign-in screen is shown.
import { i18n } from "../appearance/i18n";
import { getCurrent, onOpenUrl } from "../shell/deepLink";
import { listen, type UnlistenFn } from "../shell/event";
import { getCurrentWindow } from "../shell/window";
import { callbackStateMatches, completeBrowserLogin, isLoginCallbackUrl, LoginError } from "./browserLogin";
import type { User } from "./records";
import { storeLogin } from "./tokens";

export const OAUTH_CALLBACK_EVENT = "halvoren:oauth-callback";

export interface CallbackIntakeOptions {
  /** The signed-in user, after the session was stored. */
  onLogin(user: User): void;
  /** The text to show for a failed sign-in. */
  onError(message: string): void;
  /** A callback was handled, whatever its outcome. */
  onSettled(): void;
}

/** Starts listening; the answered function stops it, and nothing is reported after that. */
export function startLoginCallbackIntake(options: CallbackIntakeOptions): () => void {
  let gone = false;
  const stops: UnlistenFn[] = [];
  const keep = (stop: UnlistenFn): void => {
    if (gone) stop();
    else stops.push(stop);
  };

  const handle = async (urls: readonly string[], stateRequired: boolean): Promise<void> => {
    const url = urls.find(isLoginCallbackUrl);
    if (url === undefined || gone) return;
    // A start-up link from an older sign-in is not this one's business.
    if (stateRequired && !callbackStateMatches(url)) return;
    try {
      const result = await completeBrowserLogin(url);
      if (gone) return;
      await storeLogin(result);
      if (result.user !== null) options.onLogin(result.user);
      void getCurrentWindow()
        .setFocus()
        .catch(() => {});
    } catch (error) {
      console.error("Dorvask login error:", error);
      if (!gone) options.onError(error instanceof LoginError ? error.message : i18n.t("login.dorvaskLoginFailed"));
    } finally {
      if (!gone) options.onSettled();
    }
  };

  void listen<unknown>(OAUTH_CALLBACK_EVENT, ({ payload }) => {
    if (typeof payload === "string") void handle([payload], false);
  })
    .then(keep)
    .catch((error: unknown) => {
      console.warn("loopback callback listener unavailable:", error);
    });

  void (async () => {
    try {
      const current = await getCurrent();
      if (current !== null && current.length > 0) await handle(current, true);
      keep(await onOpenUrl((urls) => void handle(urls, false)));
    } catch (error) {
      console.warn("deep-link not available:", error);
    }
  })();

  return () => {
    gone = true;
    for (const stop of stops.splice(0)) stop();
  };
}
