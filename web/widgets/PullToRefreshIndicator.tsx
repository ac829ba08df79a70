// The box above a pull-to-refresh list: as tall as the pull, with an arrow
// that turns as it is pulled and spins while the list reloads.
import { ArrowClockwise } from "@phosphor-icons/react";
import { clsx } from "clsx";

import "../styles/pull-to-refresh.css";
import { indicatorArrow } from "./pullToRefresh";

export interface PullToRefreshIndicatorProps {
  pull: number;
  refreshing: boolean;
}

export function PullToRefreshIndicator({ pull, refreshing }: PullToRefreshIndicatorProps) {
  const settling = refreshing || pull === 0;
  const arrow = indicatorArrow(pull);
  return (
    <div className={clsx("ptr-indicator", settling && "settling")} style={{ height: `${pull}px` }} aria-hidden="true">
      {(pull > 0 || refreshing) && (
        <span
          className={clsx("ptr-icon", refreshing && "ptr-spinning")}
          style={refreshing ? undefined : { transform: `rotate(${arrow.degrees}deg)`, opacity: arrow.opacity }}
        >
          <ArrowClockwise size={20} weight="bold" />
        </span>
      )}
    </div>
  );
}
