// Closes a popup on a mouse-down anywhere outside it. The element given
// holds the popup together with the button that toggles it, so pressing
// that button toggles instead of closing and reopening at once.
import { useEffect, type RefObject } from "react";

export function useOutsidePress(ref: RefObject<HTMLElement | null>, open: boolean, close: () => void): void {
  useEffect(() => {
    if (!open) return;
    const onMouseDown = (event: MouseEvent) => {
      const own = ref.current;
      if (own !== null && event.target instanceof Node && own.contains(event.target)) return;
      close();
    };
    document.addEventListener("mousedown", onMouseDown);
    return () => document.removeEventListener("mousedown", onMouseDown);
  }, [ref, open, close]);
}
