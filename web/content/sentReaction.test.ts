/** The sent mark answers true once, for its own emoji, while younger than 5 s. */
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { consumeSentReaction, markReactionSent } from "./sentReaction";

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date(2025, 2, 14, 10, 0, 0));
  consumeSentReaction("👍");
  consumeSentReaction("🔥");
});
afterEach(() => vi.useRealTimers());

describe("consumeSentReaction", () => {
  it.each<[string, string, number, boolean]>([
    ["the same emoji at once", "👍", 0, true],
    ["the same emoji just under 5 s", "👍", 4999, true],
    ["the same emoji at 5 s", "👍", 5000, false],
    ["another emoji", "🔥", 0, false],
  ])("%s", (_, asked, laterMs, expected) => {
    markReactionSent("👍");
    vi.advanceTimersByTime(laterMs);
    expect(consumeSentReaction(asked)).toBe(expected);
  });

  it("answers true at most once per mark; a new mark replaces the old", () => {
    markReactionSent("👍");
    expect(consumeSentReaction("👍")).toBe(true);
    expect(consumeSentReaction("👍")).toBe(false);
    markReactionSent("👍");
    markReactionSent("🔥");
    expect(consumeSentReaction("👍")).toBe(false);
    expect(consumeSentReaction("🔥")).toBe(true);
  });

  it("a question for another emoji leaves the mark in place", () => {
    markReactionSent("👍");
    expect(consumeSentReaction("🔥")).toBe(false);
    expect(consumeSentReaction("👍")).toBe(true);
  });
});
