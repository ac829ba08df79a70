// The pane's own updates and deletes cause pushes about the same articles;
// this set lets the push handler skip those echoes. Each entry lives only
// until its echo arrives, its call fails, or ECHO_EXPIRY_MS pass, so that a
// push about the same article from someone else later is never swallowed.
import type { OwnActionEcho } from "./types";

export const ECHO_EXPIRY_MS = 10_000;

export interface OwnActionEchoSet extends OwnActionEcho {
  /** Stops every expiry timer (the pane is gone). */
  dispose(): void;
}

export function createOwnActionEcho(expiryMs: number = ECHO_EXPIRY_MS): OwnActionEchoSet {
  // One timer per add, oldest first: two quick edits of one article expect
  // two echoes, and each expires on its own.
  const pending = new Map<string, ReturnType<typeof setTimeout>[]>();

  const dropOldest = (articleId: string): boolean => {
    const timers = pending.get(articleId);
    if (timers === undefined) return false;
    const oldest = timers.shift();
    if (oldest !== undefined) clearTimeout(oldest);
    if (timers.length === 0) pending.delete(articleId);
    return oldest !== undefined;
  };

  return {
    add(articleId) {
      const timers = pending.get(articleId) ?? [];
      const timer = setTimeout(() => {
        const current = pending.get(articleId);
        if (current === undefined) return;
        const index = current.indexOf(timer);
        if (index >= 0) current.splice(index, 1);
        if (current.length === 0) pending.delete(articleId);
      }, expiryMs);
      timers.push(timer);
      pending.set(articleId, timers);
    },
    cancel(articleId) {
      dropOldest(articleId);
    },
    take(articleId) {
      return dropOldest(articleId);
    },
    dispose() {
      for (const timers of pending.values()) for (const timer of timers) clearTimeout(timer);
      pending.clear();
    },
  };
}
