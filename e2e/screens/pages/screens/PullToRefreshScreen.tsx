// A list of 60 rows under a pull-to-refresh indicator; each reload takes
// 100 ms and is logged. The screen also records the largest pull it drew
// and whether it ever drew the spinner, for checks that must not depend on
// catching a moment.
import { useState } from "react";

import { PullToRefreshIndicator } from "../../../../web/widgets/PullToRefreshIndicator";
import { usePullToRefresh } from "../../../../web/widgets/usePullToRefresh";
import { logEvent, screenHooks } from "../screenHooks";

const ROWS = Array.from({ length: 60 }, (_, i) => `Row ${i + 1}`);

export function PullToRefreshScreen() {
  const [list, setList] = useState<HTMLDivElement | null>(null);
  const [reloads, setReloads] = useState(0);
  const { pull, refreshing } = usePullToRefresh(list, async () => {
    logEvent("refresh");
    await new Promise((resolve) => setTimeout(resolve, 100));
    setReloads((n) => n + 1);
  });
  const results = screenHooks().results;
  results.pull = pull;
  results.maxPull = Math.max(pull, typeof results.maxPull === "number" ? results.maxPull : 0);
  if (refreshing) results.sawSpinner = true;
  return (
    <div style={{ display: "flex", flexDirection: "column", width: 360, height: 400, margin: 20 }}>
      <PullToRefreshIndicator pull={pull} refreshing={refreshing} />
      <div ref={setList} className="ptr-list" style={{ flex: 1, overflowY: "auto" }} data-reloads={reloads}>
        {ROWS.map((row) => (
          <div key={row} style={{ height: 32, borderBottom: "1px solid var(--border-color)" }}>
            {row}
          </div>
        ))}
      </div>
    </div>
  );
}
