import { useEffect, useLayoutEffect, useRef, useState } from "react";

import { PullGesture, type PullState } from "./pullToRefresh";

const IDLE: PullState = { pull: 0, refreshing: false };

/**
 * Watches the wheel on `list` (the scrolling list element; pass it from a
 * callback ref or state so that a replaced or removed list is noticed) and
 * reloads it through `onRefresh` when pulled far enough at its top. The
 * latest `onRefresh` given is the one called. Removing the list or
 * disabling the hook cancels its timers and ends a running refresh.
 */
export function usePullToRefresh(list: HTMLElement | null, onRefresh: () => unknown, enabled = true): PullState {
  const [state, setState] = useState<PullState>(IDLE);
  const latest = useRef(onRefresh);
  useLayoutEffect(() => {
    latest.current = onRefresh;
  });

  useEffect(() => {
    if (list === null || !enabled) return;
    const gesture = new PullGesture(() => latest.current(), setState);
    const onWheel = (event: WheelEvent) => {
      const cancel = gesture.wheel({
        deltaY: event.deltaY,
        deltaMode: event.deltaMode,
        scrollTop: list.scrollTop,
        pageHeight: list.clientHeight || window.innerHeight,
      });
      if (cancel && event.cancelable) event.preventDefault();
    };
    // Not passive: the gesture cancels the list's own scrolling while pulling.
    list.addEventListener("wheel", onWheel, { passive: false });
    return () => {
      list.removeEventListener("wheel", onWheel);
      gesture.dispose();
      setState(IDLE);
    };
  }, [list, enabled]);

  return state;
}
