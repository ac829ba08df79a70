// An element whose attachment can be dragged out of the window onto the
// desktop: the 8 px gesture, the download of an uncached file, the ring and
// the notices on the element.
import type { DragEvent, ElementType, HTMLAttributes, MouseEvent, PointerEvent, ReactNode } from "react";

import type { DragOutAttachment } from "./dragIcon";
import { DragOutOverlay } from "./DragOutOverlay";
import { useDragOut, type DragOutHandlers } from "./useDragOut";
import "./DragOut.css";

export type DragOutHostProps = {
  as?: ElementType;
  attachment: DragOutAttachment;
  enabled?: boolean;
  compact?: boolean;
  className?: string;
  children?: ReactNode;
} & Omit<HTMLAttributes<HTMLElement>, "children" | "className"> &
  Record<string, unknown>;

type Handler<E> = ((event: E) => void) | undefined;

/** Ours first, then the caller's own handler of the same event. */
function both<E extends { isPropagationStopped(): boolean }>(ours: Handler<E>, theirs: unknown): Handler<E> {
  if (ours === undefined) return theirs as Handler<E>;
  if (typeof theirs !== "function") return ours;
  const caller = theirs as (event: E) => void;
  return (event) => {
    ours(event);
    if (!event.isPropagationStopped()) caller(event);
  };
}

export function DragOutHost({
  as,
  attachment,
  enabled = true,
  compact = false,
  className,
  children,
  onPointerDown,
  onPointerEnter,
  onClickCapture,
  onDragStart,
  ...rest
}: DragOutHostProps) {
  const { handlers, progress, notice, pending } = useDragOut(attachment, enabled);
  const merged: DragOutHandlers = {
    onPointerDown: both<PointerEvent<HTMLElement>>(handlers.onPointerDown, onPointerDown),
    onPointerEnter: both<PointerEvent<HTMLElement>>(handlers.onPointerEnter, onPointerEnter),
    onClickCapture: both<MouseEvent<HTMLElement>>(handlers.onClickCapture, onClickCapture),
    onDragStart: both<DragEvent<HTMLElement>>(handlers.onDragStart, onDragStart),
  };
  const Element: ElementType = as ?? "div";
  const classes = ["drag-out-host", pending ? "drag-out-pending" : null, className].filter(Boolean).join(" ");
  return (
    <Element className={classes} {...rest} {...merged}>
      {children}
      <DragOutOverlay progress={progress} notice={notice} compact={compact} />
    </Element>
  );
}
