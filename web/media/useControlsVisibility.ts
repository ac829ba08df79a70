// The gallery's controls show at first and whenever the mouse moves over
// the carousel, and hide after a while without movement.
import { useCallback, useEffect, useRef, useState } from "react";

export const CONTROLS_HIDE_MS = 2000;

export function useControlsVisibility(): { visible: boolean; poke: () => void } {
  const [visible, setVisible] = useState(true);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  const poke = useCallback(() => {
    setVisible(true);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setVisible(false), CONTROLS_HIDE_MS);
  }, []);

  useEffect(() => {
    timer.current = setTimeout(() => setVisible(false), CONTROLS_HIDE_MS);
    return () => clearTimeout(timer.current);
  }, []);

  return { visible, poke };
}
