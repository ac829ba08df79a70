// @vitest-environment happy-dom
/**
 * Chips: the count only above one, the emoji as its still (or as text when
 * it has no artwork), and the animation exactly once for the chip that the
 * user's own fresh pick made theirs; never under reduced motion.
 */
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { cleanup, click, one, render } from "../widgets/testing/render";
import { reactionAnimationCache } from "./reactionAnimation";
import { ReactionChip } from "./ReactionChip";
import { consumeSentReaction, markReactionSent } from "./sentReaction";

let reduced = false;
let fetch: ReturnType<typeof vi.fn>;
beforeEach(() => {
  reduced = false;
  // The animation file never arrives: these tests look at what is asked for, not at the player.
  fetch = vi.fn(() => new Promise<Response>(() => {}));
  vi.stubGlobal("fetch", fetch);
  vi.stubGlobal("matchMedia", (query: string) => ({
    matches: reduced && query === "(prefers-reduced-motion: reduce)",
  }));
});
afterEach(() => {
  cleanup();
  consumeSentReaction("👍");
  consumeSentReaction("🔥");
  reactionAnimationCache.clear();
  vi.unstubAllGlobals();
});

const chip = (emoji: string, isMine: boolean, onClick: (() => void) | null = () => {}, count = 1) => (
  <ReactionChip emoji={emoji} count={count} isMine={isMine} onClick={onClick} />
);
const animated = (container: HTMLElement) => container.querySelector(".reaction-emoji-anim") !== null;

describe("ReactionChip", () => {
  it.each([
    [1, null],
    [2, "2"],
    [12, "12"],
  ])("count %i shows %s", (count, text) => {
    const { container } = render(chip("👍", false, () => {}, count));
    expect(container.querySelector(".reaction-chip-count")?.textContent ?? null).toBe(text);
  });

  it("a quick reaction shows its still, not draggable, with the emoji as its alt text", () => {
    const image = one<HTMLImageElement>("img", render(chip("❤️", false)).container);
    expect([image.getAttribute("src"), image.alt, image.getAttribute("draggable")]).toEqual([
      "/reactions/reaction_2764_fe0f.png",
      "❤️",
      "false",
    ]);
  });

  it("an emoji without artwork is text at 0.85 of the box and never animates", () => {
    markReactionSent("🎉");
    const { container } = render(chip("🎉", true));
    const text = one<HTMLElement>(".reaction-emoji.text", container);
    expect([text.textContent, text.style.width, text.style.fontSize]).toEqual(["🎉", "22px", "18.7px"]);
    expect(container.querySelector("img")).toBeNull();
    expect(animated(container)).toBe(false);
    expect(fetch).not.toHaveBeenCalled();
  });

  it("the chip that became the user's by a fresh pick animates once; another chip with the emoji does not", () => {
    markReactionSent("👍");
    const first = render(chip("👍", true));
    expect(animated(first.container)).toBe(true);
    expect(fetch.mock.calls).toEqual([["/reactions/reaction_1f44d.json"]]);
    const second = render(chip("👍", true));
    expect(animated(second.container)).toBe(false);
  });

  it("turning mine after a click on someone else's chip animates; taking one's own back marks nothing", () => {
    const onClick = vi.fn();
    const other = render(chip("🔥", false, onClick));
    click(one(".reaction-chip", other.container));
    expect(onClick).toHaveBeenCalledTimes(1);
    other.rerender(chip("🔥", true, onClick));
    expect(animated(other.container)).toBe(true);

    const mine = render(chip("👍", true, onClick));
    click(one(".reaction-chip", mine.container));
    mine.rerender(chip("👍", false, onClick));
    mine.rerender(chip("👍", true, onClick));
    expect(animated(mine.container)).toBe(false);
  });

  it("a mark older than 5 s does not animate", () => {
    vi.useFakeTimers();
    try {
      markReactionSent("👍");
      vi.advanceTimersByTime(5000);
      expect(animated(render(chip("👍", true)).container)).toBe(false);
    } finally {
      vi.useRealTimers();
    }
  });

  it("under reduced motion a fresh pick shows the still only and fetches nothing", () => {
    reduced = true;
    markReactionSent("👍");
    const { container } = render(chip("👍", true));
    expect(animated(container)).toBe(false);
    expect(container.querySelector("img")).not.toBeNull();
    expect(fetch).not.toHaveBeenCalled();
  });

  it("in a bot chat the chip is inert and marks nothing", () => {
    const inert = render(chip("🔥", false, null));
    click(one(".reaction-chip", inert.container));
    inert.rerender(chip("🔥", true, null));
    expect(animated(inert.container)).toBe(false);
  });
});
