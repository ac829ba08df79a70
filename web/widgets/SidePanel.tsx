// A panel sliding in from the right edge over a dimmed window. Closing
// plays the leaving animation first and calls onClose once, when it ends;
// further close requests meanwhile are ignored. Escape is left to the
// caller (useEscapeClose), like every dialog.
import { clsx } from "clsx";
import { useEffect, useId, useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";

import "../styles/dialogs.css";
import { closeOnBackdropPress } from "./backdrop";
import { useDialogFocus } from "./dialogFocus";

/** Length of the leaving animation (`slideOutRight`). */
export const SIDE_PANEL_CLOSE_MS = 180;

export interface SidePanelProps {
  title: ReactNode;
  onClose: () => void;
  /** Shown at the end of the bar. */
  headerExtra?: ReactNode;
  children?: ReactNode;
}

export function SidePanel({ title, onClose, headerExtra, children }: SidePanelProps) {
  const { t } = useTranslation();
  const [closing, setClosing] = useState(false);
  const titleId = useId();
  const focusBox = useDialogFocus();
  const latestOnClose = useRef(onClose);
  useLayoutEffect(() => {
    latestOnClose.current = onClose;
  });
  // Once closing, later requests change nothing, so onClose runs once.
  useEffect(() => {
    if (!closing) return;
    const timer = setTimeout(() => latestOnClose.current(), SIDE_PANEL_CLOSE_MS);
    return () => clearTimeout(timer);
  }, [closing]);

  const requestClose = () => setClosing(true);

  return (
    <div className="side-panel-overlay" onMouseDown={closeOnBackdropPress(requestClose)}>
      <aside
        ref={focusBox}
        className={clsx("side-panel", closing && "closing")}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        tabIndex={-1}
      >
        <div className="side-panel-bar">
          <button type="button" className="side-panel-close" title={t("common.close")} onClick={requestClose}>
            ✕
          </button>
          <div className="side-panel-title" id={titleId}>
            {title}
          </div>
          {headerExtra}
        </div>
        {children}
      </aside>
    </div>
  );
}
