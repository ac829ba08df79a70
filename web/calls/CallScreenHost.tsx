// Mounts the call screen while the call controller's state is not "idle"
// or the screen has not asked to close yet (the root's call screen flag,
// set whenever the state leaves "idle"), so that a finished call can stay
// on screen for a moment after the controller is idle again.
import { useCallback, useEffect, useSyncExternalStore } from "react";

import type { AppContext } from "../app";
import type { User } from "../server/records";
import { useStoreValue } from "../widgets/createStore";
import { callManager } from "./callManager";
import { CallScreen } from "./CallScreen";
import type { CallScreenManager } from "./callScreenManager";
import type { CallState } from "./callState";

export function CallScreenHost({
  app,
  user,
  manager = callManager,
}: {
  app: AppContext;
  user: User;
  manager?: CallScreenManager;
}) {
  const subscribe = useCallback((changed: () => void) => manager.onStateChange(changed), [manager]);
  const state = useSyncExternalStore(subscribe, () => manager.state);
  const flag = useStoreValue(app.stores.view, (view) => view.callScreenFlag);

  useEffect(() => {
    const raise = (state: CallState) => {
      if (state !== "idle" && !app.stores.view.get().callScreenFlag) app.stores.view.update({ callScreenFlag: true });
    };
    const unsubscribe = manager.onStateChange(raise);
    raise(manager.state);
    return unsubscribe;
  }, [app, manager]);

  const close = useCallback(() => app.stores.view.update({ callScreenFlag: false }), [app]);
  if (state === "idle" && !flag) return null;
  return <CallScreen manager={manager} currentUser={user} onClose={close} />;
}
