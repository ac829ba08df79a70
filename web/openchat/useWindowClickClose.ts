// A click anywhere in the window closes an open pop-up. The click that
// opened it stops its own propagation, so it does not close it again.
import { useEffect, useRef } from "react";

export function useWindowClickClose(open: boolean, close: () => void): void {
  const latest = useRef(close);
  useEffect(() => {
    latest.current = close;
  });
  useEffect(() => {
    if (!open) return;
    const onClick = () => latest.current();
    window.addEventListener("click", onClick);
    return () => window.removeEventListener("click", onClick);
  }, [open]);
}
