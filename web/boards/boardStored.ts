// What the pane remembers on this machine: the list width (all boards), and
// per board the category scope and the author filter. Unreadable values
// fall back to the defaults; failed writes only last this run.
import type { BoardAuthorFilter, BoardScope } from "./types";

export const BOARD_LIST_WIDTH_KEY = "board_list_width";
export const DEFAULT_LIST_WIDTH = 320;
export const MIN_LIST_WIDTH = 220;
/** Wider stored values are not taken back: a width dragged past it lasts one pane. */
export const MAX_STORED_LIST_WIDTH = 900;

export const EMPTY_BOARD_FILTER: BoardAuthorFilter = Object.freeze({ authorIds: [] as string[] });
export const ALL_SCOPE: BoardScope = Object.freeze({ categoryId: null, uncategorized: false });

const SCOPE_ALL = "all";
const SCOPE_UNCATEGORIZED = "uncategorized";

export const categoryFilterKey = (boardId: string) => `board_category_filter_${boardId}`;
export const authorFilterKey = (boardId: string) => `board_filter_${boardId}`;
/** An older form of the author filter: "1" = only the user's own articles. Read, never written. */
export const mineOnlyKey = (boardId: string) => `board_mine_only_${boardId}`;

function read(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

function write(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch {
    // Storage full or switched off: the value lasts this run only.
  }
}

export function readStoredScope(boardId: string): BoardScope {
  const value = read(categoryFilterKey(boardId));
  if (value === null || value === "" || value === SCOPE_ALL) return ALL_SCOPE;
  if (value === SCOPE_UNCATEGORIZED) return { categoryId: null, uncategorized: true };
  return { categoryId: value, uncategorized: false };
}

export function writeStoredScope(boardId: string, scope: BoardScope): void {
  const value = scope.categoryId ?? (scope.uncategorized ? SCOPE_UNCATEGORIZED : SCOPE_ALL);
  write(categoryFilterKey(boardId), value);
}

function parseAuthorFilter(text: string): BoardAuthorFilter {
  const parsed: unknown = JSON.parse(text);
  if (parsed === null || typeof parsed !== "object" || Array.isArray(parsed)) throw new Error("not a record");
  const merged: Record<string, unknown> = { ...EMPTY_BOARD_FILTER, ...parsed };
  const ids = merged.authorIds;
  if (!Array.isArray(ids) || !ids.every((id): id is string => typeof id === "string")) {
    throw new Error("authorIds is not a list of ids");
  }
  return { authorIds: [...new Set(ids.filter((id) => id !== ""))] };
}

export function readStoredAuthorFilter(boardId: string, currentUserId: string): BoardAuthorFilter {
  try {
    const text = localStorage.getItem(authorFilterKey(boardId));
    if (text !== null) return parseAuthorFilter(text);
    if (localStorage.getItem(mineOnlyKey(boardId)) === "1") return { authorIds: [currentUserId] };
  } catch {
    // Unreadable storage or JSON: no filter.
  }
  return EMPTY_BOARD_FILTER;
}

export function writeStoredAuthorFilter(boardId: string, filter: BoardAuthorFilter): void {
  write(authorFilterKey(boardId), JSON.stringify({ authorIds: filter.authorIds }));
}

export function readStoredListWidth(): number {
  const text = read(BOARD_LIST_WIDTH_KEY);
  if (text === null || text.trim() === "") return DEFAULT_LIST_WIDTH;
  const width = Number(text);
  return Number.isFinite(width) && width >= MIN_LIST_WIDTH && width <= MAX_STORED_LIST_WIDTH
    ? width
    : DEFAULT_LIST_WIDTH;
}

export function writeStoredListWidth(width: number): void {
  write(BOARD_LIST_WIDTH_KEY, String(Math.round(width)));
}

/** The width while dragging: at least the minimum, at most what leaves the detail column 280 px. */
export function draggedListWidth(startWidth: number, movedX: number, splitWidth: number): number {
  const maxWidth = Math.max(360, splitWidth - 280);
  return Math.min(maxWidth, Math.max(MIN_LIST_WIDTH, startWidth + movedX));
}
