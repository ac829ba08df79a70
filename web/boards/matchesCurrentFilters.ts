// Whether an article just saved would stand in the list as it is filtered
// now: the pane then opens it, else it shows another one.
import type { BoardAuthorFilter, BoardScope } from "./types";

export interface SavedArticleValues {
  title: string;
  content: string;
  /** null: uncategorised. */
  categoryId: string | null;
  /** The article's author: the user for a new one, the original author for an edit. */
  authorId: string;
}

export interface CurrentFilters {
  /** The trimmed search in effect. */
  debouncedSearch: string;
  authorFilter: BoardAuthorFilter;
  scope: BoardScope;
}

/**
 * The list's request combines the search, the author filter and the scope,
 * so all three must hold: an article that matches the search but lies in
 * another category is not in the list and cannot be shown in it.
 */
export function matchesCurrentFilters(saved: SavedArticleValues, filters: CurrentFilters): boolean {
  const search = filters.debouncedSearch.toLowerCase();
  if (search !== "" && !saved.title.toLowerCase().includes(search) && !saved.content.toLowerCase().includes(search)) {
    return false;
  }
  const authors = filters.authorFilter.authorIds;
  if (authors.length > 0 && !authors.includes(saved.authorId)) return false;
  // A chosen category wins over the uncategorised flag.
  if (filters.scope.categoryId !== null) return saved.categoryId === filters.scope.categoryId;
  if (filters.scope.uncategorized) return saved.categoryId === null;
  return true;
}
