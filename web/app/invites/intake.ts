// Deep links into the signed-in page: the links the program was started
// with, asked for at each sign-in (the shell keeps them for the whole run),
// and those a second launch hands over while someone is signed in.
import { getCurrent, onOpenUrl } from "../../shell/deepLink";
import type { UnlistenFn } from "../../shell/event";
import type { AppContext } from "../appContext";
import { handleInviteLink } from "./redemption";

/** Intake for one sign-in; answers its end. */
function intakeForSignIn(app: AppContext): () => void {
  let ended = false;
  let unlisten: UnlistenFn | null = null;
  const take = (links: string[]) => {
    if (!ended) for (const link of links) handleInviteLink(app, link);
  };
  void (async () => {
    try {
      take((await getCurrent()) ?? []);
      if (ended) return;
      const stop = await onOpenUrl(take);
      if (ended) stop();
      else unlisten = stop;
    } catch (error) {
      console.error("deep-link init failed:", error);
    }
  })();
  return () => {
    ended = true;
    unlisten?.();
    unlisten = null;
  };
}

/** Follows the signed-in user: a fresh intake for each user id, none while signed out. */
export function startDeepLinkIntake(app: AppContext): () => void {
  let userId: string | null = null;
  let endIntake = () => {};
  const follow = () => {
    const id = app.stores.session.get().user?.id ?? null;
    if (id === userId) return;
    userId = id;
    endIntake();
    endIntake = id === null ? () => {} : intakeForSignIn(app);
  };
  const unsubscribe = app.stores.session.subscribe(follow);
  follow();
  return () => {
    unsubscribe();
    endIntake();
    endIntake = () => {};
  };
}
