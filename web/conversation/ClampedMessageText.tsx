// A message text cut at 12 lines by the style, with a "View full" button
// only when the text really runs past its box. The check runs after layout
// and again whenever the block changes size (a wider window may let it fit).
// A text that was cut before it got here always overflows: what was left out
// is reached through the button.
import { useLayoutEffect, useRef, useState, type MouseEvent, type ReactNode } from "react";

import "./MessageRow.css";

export interface ClampedMessageTextProps {
  children: ReactNode;
  moreLabel: string;
  onMore: () => void;
  /** The children are a cut of a longer text. */
  cut?: boolean;
}

/** More than a pixel taller than its box: sub-pixel rounding alone is no overflow. */
function overflowsBox(scrollHeight: number, clientHeight: number): boolean {
  return scrollHeight - clientHeight > 1;
}

export function ClampedMessageText({ children, moreLabel, onMore, cut = false }: ClampedMessageTextProps) {
  const block = useRef<HTMLDivElement>(null);
  const [overflows, setOverflows] = useState(false);

  useLayoutEffect(() => {
    const element = block.current;
    if (element === null) return;
    const measure = () => setOverflows(overflowsBox(element.scrollHeight, element.clientHeight));
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, [children]);

  const more = (event: MouseEvent) => {
    // The row behind it has its own click (selection).
    event.stopPropagation();
    onMore();
  };

  return (
    <div className="message-text-wrap">
      <div ref={block} className="message-text message-text--clamped">
        {children}
      </div>
      {(overflows || cut) && (
        <button type="button" className="message-text-more" onClick={more}>
          {moreLabel}
        </button>
      )}
    </div>
  );
}
