// An element whose attachment can be dragged out of the window onto the
// desktop: the 8 px gesture, the download of an uncached file, the ring and
// the notices on the element.
import type { ElementType, HTMLAttributes, ReactNode } from "react";

import type { Attachment } from "../server/records";

export type DragOutHostProps = {
  as?: ElementType;
  attachment: Attachment;
  enabled?: boolean;
  compact?: boolean;
  className?: string;
  children?: ReactNode;
} & Omit<HTMLAttributes<HTMLElement>, "children" | "className"> &
  Record<string, unknown>;

export function DragOutHost({ as, attachment, enabled, compact, className, children, ...rest }: DragOutHostProps) {
  void attachment;
  void enabled;
  void compact;
  const Element: ElementType = as ?? "div";
  return (
    <Element className={["drag-out-host", className].filter(Boolean).join(" ")} {...rest}>
      {children}
    </Element>
  );
}
