// The controls of a connected video call fade out after a while without
// mouse movement or button presses, and come back with the next one.
import { useCallback, useEffect, useRef, useState } from "react";

import { CALL_CONTROLS_HIDE_MS } from "./callScreenStyles";

export interface AutoHide {
  visible: boolean;
  /** A mouse movement or a button press. */
  activity: () => void;
}

export function useAutoHide(active: boolean): AutoHide {
  const [hidden, setHidden] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const activeNow = useRef(active);

  const disarm = useCallback(() => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  }, []);
  const arm = useCallback(() => {
    disarm();
    timer.current = setTimeout(() => {
      timer.current = null;
      setHidden(true);
    }, CALL_CONTROLS_HIDE_MS);
  }, [disarm]);

  useEffect(() => {
    activeNow.current = active;
    if (!active) return;
    arm();
    return () => {
      disarm();
      setHidden(false);
    };
  }, [active, arm, disarm]);

  const activity = useCallback(() => {
    if (!activeNow.current) return;
    setHidden(false);
    arm();
  }, [arm]);

  return { visible: !active || !hidden, activity };
}
