// The window-wide status line of drag-out downloads; the root shows it once.
// A ready or failed line goes away on its own; a later status restarts the
// count.
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";

import { useDragOutStatus, type DragOutStatus } from "./dragOutStatus";
import "./DragOut.css";

export const DRAG_STATUS_CLEAR_MS = 6000;

export function DragOutStatusToast() {
  const { t } = useTranslation();
  const status = useDragOutStatus();
  const [expired, setExpired] = useState<DragOutStatus | null>(null);

  useEffect(() => {
    if (status === null || status.kind === "downloading") return undefined;
    const timer = setTimeout(() => setExpired(status), DRAG_STATUS_CLEAR_MS);
    return () => clearTimeout(timer);
  }, [status]);

  const shown = status !== null && status !== expired ? status : null;
  return (
    <div className="drag-out-status-area" aria-live="polite">
      {shown !== null && (
        <div className={`drag-out-status ${shown.kind}`}>
          {shown.kind === "downloading" && <span className="drag-out-status-spinner" aria-hidden />}
          {shown.kind === "ready" && <span aria-hidden>✓</span>}
          <span className="drag-out-status-text">{statusText(shown, t)}</span>
        </div>
      )}
    </div>
  );
}

function statusText(status: DragOutStatus, t: (key: string, values: Record<string, unknown>) => string): string {
  if (status.kind === "downloading")
    return t("dragOut.statusDownloading", { name: status.name, percent: Math.round((status.ratio ?? 0) * 100) });
  return t(status.kind === "ready" ? "dragOut.statusReady" : "dragOut.statusFailed", { name: status.name });
}
