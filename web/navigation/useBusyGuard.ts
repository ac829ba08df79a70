// The busy flag of a dialog that sends once per click: the state paints the
// busy look, the ref answers a second click that comes before the re-render,
// so it never sends twice.
import { useRef, useState } from "react";

export interface BusyGuard {
  busy: boolean;
  /** True from `setBusy(true)` on, even before React re-renders. */
  isBusy: () => boolean;
  setBusy: (value: boolean) => void;
}

export function useBusyGuard(): BusyGuard {
  const [busy, setBusyState] = useState(false);
  const busyRef = useRef(false);
  return {
    busy,
    isBusy: () => busyRef.current,
    setBusy: (value) => {
      busyRef.current = value;
      setBusyState(value);
    },
  };
}
