// Menus of the list column close on a mouse-down anywhere outside them.
import { useEffect, useLayoutEffect, useRef, type RefObject } from "react";

export function useOutsideMouseDown(
  inside: readonly RefObject<HTMLElement | null>[],
  onOutside: () => void,
  enabled: boolean,
): void {
  const latest = useRef(onOutside);
  const areas = useRef(inside);
  useLayoutEffect(() => {
    latest.current = onOutside;
    areas.current = inside;
  });
  useEffect(() => {
    if (!enabled) return;
    const onMouseDown = (event: MouseEvent) => {
      const target = event.target;
      if (!(target instanceof Node)) return;
      if (areas.current.some((area) => area.current?.contains(target) === true)) return;
      latest.current();
    };
    document.addEventListener("mousedown", onMouseDown, true);
    return () => document.removeEventListener("mousedown", onMouseDown, true);
  }, [enabled]);
}
