import { describe, expect, it } from "vitest";

import { articleNeighbour } from "./articleNeighbour";
import { article } from "./testing/articleFixture";

const list = ["a", "b", "c"].map((id) => article(id));

describe("article neighbour", () => {
  it.each<[string, string[], string, string | null]>([
    ["the one before", ["a", "b", "c"], "b", "a"],
    ["the one after for the first", ["a", "b", "c"], "a", "b"],
    ["the one before for the last", ["a", "b", "c"], "c", "b"],
    ["none for the only article", ["a"], "a", null],
    ["none for an article not in the list", ["a", "b"], "x", null],
    ["none in an empty list", [], "a", null],
  ])("%s", (_case, ids, target, expected) => {
    const articles = list.filter((item) => ids.includes(item.id));
    expect(articleNeighbour(articles, target)?.id ?? null).toBe(expected);
  });
});
