// The call screen follows the controller's state, except that an ended,
// declined or failed call stays on screen for a moment before the screen
// closes (the controller itself goes to "idle" at once).
import { useCallback, useEffect, useRef, useState, useSyncExternalStore } from "react";

import type { CallScreenManager } from "./callScreenManager";
import type { CallState, CurrentCall } from "./callState";

export const TERMINAL_HOLD_MS = 1_500;

export interface ShownCall {
  state: CallState;
  call: CurrentCall | null;
}

function isTerminal(state: CallState): boolean {
  return state === "ended" || state === "rejected" || state === "failed";
}

/**
 * The state and call record to show. `onClose` asks the host to unmount
 * the screen; `onNotified` sees every notification, held or not.
 */
export function useFollowedCall(
  manager: CallScreenManager,
  onClose: () => void,
  onNotified: (state: CallState, call: CurrentCall | null) => void,
): ShownCall {
  const subscribe = useCallback((changed: () => void) => manager.onStateChange(changed), [manager]);
  const state = useSyncExternalStore(subscribe, () => manager.state);
  const call = useSyncExternalStore(subscribe, () => manager.currentCall);
  const [held, setHeld] = useState<ShownCall | null>(null);
  const callbacks = useRef({ onClose, onNotified });
  useEffect(() => {
    callbacks.current = { onClose, onNotified };
  });

  useEffect(() => {
    let hold: ReturnType<typeof setTimeout> | null = null;
    const endHold = () => {
      if (hold !== null) clearTimeout(hold);
      hold = null;
    };
    const follow = (next: CallState, record: CurrentCall | null) => {
      callbacks.current.onNotified(next, record);
      if (isTerminal(next)) {
        endHold();
        setHeld({ state: next, call: record });
        hold = setTimeout(() => {
          hold = null;
          callbacks.current.onClose();
        }, TERMINAL_HOLD_MS);
      } else if (next === "idle") {
        // The idle that follows a terminal state at once changes nothing
        // while that state is held.
        if (hold === null) callbacks.current.onClose();
      } else {
        // A new call replaces a held one at once and stays.
        endHold();
        setHeld(null);
      }
    };
    const unsubscribe = manager.onStateChange(follow);
    // The controller may have gone back to idle before the screen mounted.
    if (manager.state === "idle") callbacks.current.onClose();
    return () => {
      unsubscribe();
      endHold();
    };
  }, [manager]);

  return held ?? { state, call };
}
