// The reaction the user sent last, so that the chip showing it once the
// server's list arrives can play its animation exactly once. One value for
// the whole window; a mark older than the window below is stale.

const FRESH_MS = 5000;

let lastSentReaction: { emoji: string; at: number } | null = null;

export function markReactionSent(emoji: string): void {
  lastSentReaction = { emoji, at: Date.now() };
}

/** True at most once per mark: when it names this emoji and is still fresh. */
export function consumeSentReaction(emoji: string): boolean {
  const mark = lastSentReaction;
  if (mark === null || mark.emoji !== emoji || Date.now() - mark.at >= FRESH_MS) return false;
  lastSentReaction = null;
  return true;
}
