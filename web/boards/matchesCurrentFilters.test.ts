// Whether a saved article stands in the list as it is filtered now.
import { describe, expect, it } from "vitest";

import { matchesCurrentFilters, type CurrentFilters, type SavedArticleValues } from "./matchesCurrentFilters";

const saved = (overrides: Partial<SavedArticleValues> = {}): SavedArticleValues => ({
  title: "Quarterly Report",
  content: "Numbers for Q3",
  categoryId: null,
  authorId: "me",
  ...overrides,
});

const filters = (overrides: Partial<CurrentFilters> = {}): CurrentFilters => ({
  debouncedSearch: "",
  authorFilter: { authorIds: [] },
  scope: { categoryId: null, uncategorized: false },
  ...overrides,
});

describe("matchesCurrentFilters", () => {
  it.each([
    { what: "no filters", article: saved(), current: filters(), visible: true },
    {
      what: "search in the title, any case",
      article: saved(),
      current: filters({ debouncedSearch: "REPORT" }),
      visible: true,
    },
    { what: "search in the content", article: saved(), current: filters({ debouncedSearch: "q3" }), visible: true },
    {
      what: "search matching neither",
      article: saved(),
      current: filters({ debouncedSearch: "holiday" }),
      visible: false,
    },
    {
      what: "search matching but another category chosen",
      article: saved({ categoryId: "news" }),
      current: filters({ debouncedSearch: "report", scope: { categoryId: "events", uncategorized: false } }),
      visible: false,
    },
    {
      what: "search matching but the author filter leaves the author out",
      article: saved(),
      current: filters({ debouncedSearch: "report", authorFilter: { authorIds: ["bob"] } }),
      visible: false,
    },
    {
      what: "author filter naming the author",
      article: saved(),
      current: filters({ authorFilter: { authorIds: ["bob", "me"] } }),
      visible: true,
    },
    {
      what: "a manager's edit of Bob's article under a filter for Bob",
      article: saved({ authorId: "bob" }),
      current: filters({ authorFilter: { authorIds: ["bob"] } }),
      visible: true,
    },
    {
      what: "uncategorised scope, no category",
      article: saved(),
      current: filters({ scope: { categoryId: null, uncategorized: true } }),
      visible: true,
    },
    {
      what: "uncategorised scope, a category",
      article: saved({ categoryId: "news" }),
      current: filters({ scope: { categoryId: null, uncategorized: true } }),
      visible: false,
    },
    {
      what: "chosen category, same",
      article: saved({ categoryId: "news" }),
      current: filters({ scope: { categoryId: "news", uncategorized: false } }),
      visible: true,
    },
    {
      what: "chosen category, moved out",
      article: saved({ categoryId: "events" }),
      current: filters({ scope: { categoryId: "news", uncategorized: false } }),
      visible: false,
    },
    {
      what: "chosen category wins over the flag",
      article: saved({ categoryId: "news" }),
      current: filters({ scope: { categoryId: "news", uncategorized: true } }),
      visible: true,
    },
  ])("$what: $visible", ({ article, current, visible }) => {
    expect(matchesCurrentFilters(article, current)).toBe(visible);
  });
});
