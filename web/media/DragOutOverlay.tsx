// What a dragged element shows over itself: the download's ring and the
// short notice after it. The pointer passes through to the element.
import { useTranslation } from "react-i18next";

import type { DragOutNotice } from "./useDragOut";
import "./DragOut.css";

export interface DragOutOverlayProps {
  progress: number | null;
  notice: DragOutNotice | null;
  compact?: boolean;
}

const RING = { normal: { size: 46, stroke: 3 }, compact: { size: 26, stroke: 2.5 } };
/** A ring that has just begun still shows a sliver. */
const MIN_FILL = 0.03;

function Ring({ progress, compact }: { progress: number; compact: boolean }) {
  const { size, stroke } = compact ? RING.compact : RING.normal;
  const radius = (size - stroke) / 2;
  const circumference = 2 * Math.PI * radius;
  const fill = Math.min(1, Math.max(MIN_FILL, progress));
  return (
    <svg className="drag-out-ring" width={size} height={size} viewBox={`0 0 ${size} ${size}`} aria-hidden>
      <circle className="drag-out-ring-track" cx={size / 2} cy={size / 2} r={radius} strokeWidth={stroke} />
      <circle
        className="drag-out-ring-fill"
        cx={size / 2}
        cy={size / 2}
        r={radius}
        strokeWidth={stroke}
        strokeDasharray={`${circumference * fill} ${circumference}`}
        // From the top, clockwise.
        transform={`rotate(-90 ${size / 2} ${size / 2})`}
      />
    </svg>
  );
}

export function DragOutOverlay({ progress, notice, compact = false }: DragOutOverlayProps) {
  const { t } = useTranslation();
  if (progress === null && notice === null) return null;
  const percent = progress === null ? null : `${Math.round(progress * 100)}%`;
  return (
    <div className={compact ? "drag-out-overlay compact" : "drag-out-overlay"}>
      {progress !== null && (
        <div className="drag-out-progress">
          <div className="drag-out-ring-box">
            <Ring progress={progress} compact={compact} />
            {!compact && <span className="drag-out-percent">{percent}</span>}
          </div>
          {compact ? (
            <span className="drag-out-percent">{percent}</span>
          ) : (
            <span className="drag-out-caption">{t("dragOut.downloading")}</span>
          )}
        </div>
      )}
      {notice !== null && (
        <div className={notice === "failed" ? "drag-out-notice failed" : "drag-out-notice"} role="status">
          {t(notice === "failed" ? "dragOut.failed" : "dragOut.ready")}
        </div>
      )}
    </div>
  );
}
