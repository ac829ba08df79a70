import { describe, expect, it } from "vitest";

import { articlePageParams, pageHasMore } from "./articleQuery";
import type { ArticleQuery } from "./articleQuery";

const ALL = { categoryId: null, uncategorized: false };
const base: ArticleQuery = { boardId: "b1", scope: ALL, authorFilter: { authorIds: [] }, search: "" };

describe("article page request", () => {
  it.each<[string, Partial<ArticleQuery>, number, Record<string, unknown>]>([
    ["all articles, first page", {}, 0, {}],
    ["the next page", {}, 40, {}],
    ["the uncategorised scope", { scope: { categoryId: null, uncategorized: true } }, 0, { uncategorized: true }],
    ["a chosen category", { scope: { categoryId: "c1", uncategorized: false } }, 0, { category_id: "c1" }],
    // A category chosen after the uncategorised scope sends only the category.
    ["a category over the flag", { scope: { categoryId: "c1", uncategorized: true } }, 0, { category_id: "c1" }],
    ["an author filter", { authorFilter: { authorIds: ["u1", "u2"] } }, 0, { author_ids: ["u1", "u2"] }],
    ["a search", { search: "lunch" }, 0, { search: "lunch" }],
    [
      "everything at once",
      { scope: { categoryId: "c2", uncategorized: false }, authorFilter: { authorIds: ["u1"] }, search: "x" },
      20,
      { category_id: "c2", author_ids: ["u1"], search: "x" },
    ],
  ])("%s", (_case, query, offset, extra) => {
    expect(articlePageParams({ ...base, ...query }, offset)).toStrictEqual({
      offset,
      limit: 20,
      board_id: "b1",
      ...extra,
    });
  });

  it.each([
    [19, false],
    [20, true],
    [0, false],
  ])("a page of %d articles has more after it: %s", (length, more) => {
    expect(pageHasMore(length)).toBe(more);
  });
});
