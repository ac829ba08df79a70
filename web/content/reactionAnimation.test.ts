/**
 * The animation files: named after the emoji's code points, fetched once
 * per run whoever asks, each caller with its own copy; a failed load is
 * not retried.
 */
import { afterEach, describe, expect, it, vi } from "vitest";

import { loadReactionAnimation, prefersReducedMotion, reactionAnimationCache } from "./reactionAnimation";
import { QUICK_REACTIONS, REACTION_ASSETS } from "./reactionAssets";

afterEach(() => {
  reactionAnimationCache.clear();
  vi.unstubAllGlobals();
});

function stubFetch(answer: () => Response) {
  const fetch = vi.fn<(url: string) => Promise<Response>>(() => Promise.resolve(answer()));
  vi.stubGlobal("fetch", fetch);
  return fetch;
}

describe("assets", () => {
  it("the eight quick reactions in order, each named by its code points", () => {
    expect(QUICK_REACTIONS.map((emoji) => REACTION_ASSETS.get(emoji))).toEqual([
      "reaction_2764_fe0f",
      "reaction_1f44d",
      "reaction_1f60d",
      "reaction_1f979",
      "reaction_1f525",
      "reaction_1f44f",
      "reaction_1f602",
      "reaction_1faf6",
    ]);
    expect(REACTION_ASSETS.has("🎉")).toBe(false);
  });
});

describe("loadReactionAnimation", () => {
  it("fetches a file once for all callers and gives each its own deep copy", async () => {
    const fetch = stubFetch(() => Response.json({ v: "5.8.1", layers: [{ ks: { o: 100 } }] }));
    const [first, second] = await Promise.all([
      loadReactionAnimation("reaction_1f44d"),
      loadReactionAnimation("reaction_1f44d"),
    ]);
    const third = await loadReactionAnimation("reaction_1f44d");
    expect(fetch.mock.calls).toEqual([["/reactions/reaction_1f44d.json"]]);

    (first as { layers: { ks: { o: number } }[] }).layers[0].ks.o = 0;
    expect(second).toEqual({ v: "5.8.1", layers: [{ ks: { o: 100 } }] });
    expect(third).toEqual(second);
    expect(third).not.toBe(second);
  });

  it.each([
    ["a refused answer", () => new Response("missing", { status: 404 })],
    ["a body that is not JSON", () => new Response("{not json")],
  ])("%s fails every caller and is not fetched again", async (_, answer) => {
    const fetch = stubFetch(answer);
    await expect(loadReactionAnimation("reaction_1f525")).rejects.toThrow();
    await expect(loadReactionAnimation("reaction_1f525")).rejects.toThrow();
    expect(fetch).toHaveBeenCalledTimes(1);
  });
});

describe("prefersReducedMotion", () => {
  it.each([
    ["reduce matches", { matchMedia: () => ({ matches: true }) }, true],
    ["reduce does not match", { matchMedia: () => ({ matches: false }) }, false],
    ["no media queries", { matchMedia: undefined }, false],
  ])("%s", (_, window, expected) => {
    vi.stubGlobal("window", window);
    expect(prefersReducedMotion()).toBe(expected);
  });
});
