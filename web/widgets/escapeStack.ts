// Escape closes only the dialog opened last. Every open dialog that wants
// Escape has one entry here; the last entry is the topmost. One keydown
// listener on the document serves them all, and exists only while the
// stack has entries.
import { useLayoutEffect, useRef } from "react";

export type CloseOperation = () => void;

interface EscapeEntry {
  close: CloseOperation;
}

const entries: EscapeEntry[] = [];
let listening: Document | null = null;

function onKeyDown(event: KeyboardEvent): void {
  if (event.key !== "Escape") return;
  const top = entries.at(-1);
  if (top === undefined) return;
  event.stopPropagation();
  top.close();
}

function listen(): void {
  if (listening !== null || typeof document === "undefined") return;
  listening = document;
  listening.addEventListener("keydown", onKeyDown);
}

function unlisten(): void {
  if (listening === null) return;
  listening.removeEventListener("keydown", onKeyDown);
  listening = null;
}

export const escapeStack = {
  /** Adds a topmost entry; the returned function removes it (twice is harmless). */
  push(close: CloseOperation): () => void {
    const entry: EscapeEntry = { close };
    entries.push(entry);
    listen();
    return () => {
      const index = entries.indexOf(entry);
      if (index < 0) return;
      entries.splice(index, 1);
      if (entries.length === 0) unlisten();
    };
  },

  /** Number of dialogs that Escape would close one after another. */
  get size(): number {
    return entries.length;
  },
};

/**
 * Gives the calling dialog an entry in the escape stack while `enabled` is
 * true and a close operation is given. The entry keeps its place for the
 * dialog's whole life: a new close operation on a later render replaces
 * the old one in place.
 */
export function useEscapeClose(close: CloseOperation | null | undefined, enabled = true): void {
  const latest = useRef(close);
  useLayoutEffect(() => {
    latest.current = close;
  });
  const active = enabled && typeof close === "function";
  // A layout effect, so the entry exists before the dialog is first seen.
  useLayoutEffect(() => {
    if (!active) return;
    return escapeStack.push(() => latest.current?.());
  }, [active]);
}
