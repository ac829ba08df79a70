// Keyboard focus of an open dialog: it stays inside the dialog (Tab past
// the last control comes back to the first, Shift+Tab the other way), it
// enters the dialog when the dialog opens without a focused field of its
// own, and when the dialog closes it goes back to what had it before,
// usually the button that opened the dialog.
import { useCallback, useState } from "react";

const FOCUSABLE = [
  "a[href]",
  "button:not([disabled])",
  "input:not([disabled]):not([type='hidden'])",
  "select:not([disabled])",
  "textarea:not([disabled])",
  "[tabindex]:not([tabindex='-1'])",
].join(",");

/** The controls of `box` that Tab stops at, in page order. */
export function tabStops(box: HTMLElement): HTMLElement[] {
  return [...box.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(
    (element) => element.tabIndex >= 0 && element.getClientRects().length > 0,
  );
}

function keepInside(box: HTMLElement, event: KeyboardEvent): void {
  // A dialog opened inside this one keeps the key to itself.
  if (event.key !== "Tab" || event.defaultPrevented) return;
  const stops = tabStops(box);
  const active = document.activeElement;
  if (stops.length === 0) {
    event.preventDefault();
    box.focus();
    return;
  }
  const first = stops[0];
  const last = stops[stops.length - 1];
  const inside = active instanceof Node && box.contains(active);
  if (event.shiftKey && (!inside || active === first || active === box)) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && (!inside || active === last)) {
    event.preventDefault();
    first.focus();
  }
}

/** The boxes of the open dialogs, the last opened last. */
const openBoxes: HTMLElement[] = [];

/**
 * Put the returned reference on the dialog's box (the element of role
 * "dialog"); the box should carry tabIndex -1 so that it can hold the focus
 * itself when it has no control.
 */
export function useDialogFocus(): (box: HTMLElement | null) => () => void {
  // What had the focus when the dialog was first drawn, before any field of it took the focus.
  const [opener] = useState(() => (typeof document === "undefined" ? null : document.activeElement));

  // One stable callback: React attaches it once, when the box appears, and runs its clean-up when the box goes.
  return useCallback(
    (box: HTMLElement | null) => {
      if (box === null) return () => undefined;
      // After the commit, once a field of the dialog that asks for the focus has taken it.
      queueMicrotask(() => {
        const active = document.activeElement;
        if (box.isConnected && (!(active instanceof Node) || !box.contains(active))) box.focus();
      });
      const onKeyDown = (event: KeyboardEvent) => keepInside(box, event);
      box.addEventListener("keydown", onKeyDown);
      openBoxes.push(box);
      // Tab pressed while nothing of the page has the focus (the body has it) must enter the dialog too.
      const onDocumentKeyDown = (event: KeyboardEvent) => {
        const focused = document.activeElement;
        if (openBoxes.at(-1) === box && (focused === null || focused === document.body)) keepInside(box, event);
      };
      document.addEventListener("keydown", onDocumentKeyDown);
      return () => {
        box.removeEventListener("keydown", onKeyDown);
        document.removeEventListener("keydown", onDocumentKeyDown);
        openBoxes.splice(openBoxes.indexOf(box), 1);
        // Once the box has left the page (a detach and attach of the same box, as React's strict mode
        // does, is no closing), the focus goes back unless the user has already put it somewhere else.
        queueMicrotask(() => {
          if (box.isConnected) return;
          const back = opener;
          const focused = document.activeElement;
          const lost = focused === null || focused === document.body;
          if (lost && back instanceof HTMLElement && back !== document.body && back.isConnected) back.focus();
        });
      };
    },
    [opener],
  );
}
