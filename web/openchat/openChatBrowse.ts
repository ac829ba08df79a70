// The tab's browse list: the rooms the server offers for the search text,
// paged with "load more". Every request takes a number and only the answer
// of the latest one is shown, so an earlier search answered late never
// replaces a later one, and a page asked before a new search is not
// appended to that search's results.
import type { OpenChatRoom } from "../server/featureRecords";

/** How long the search text must rest before it is sent. */
export const BROWSE_DEBOUNCE_MS = 300;

export interface BrowsePage {
  rooms: OpenChatRoom[];
  hasMore: boolean;
}

export interface BrowseResults {
  rooms: OpenChatRoom[];
  hasMore: boolean;
  /** The load-more request is on its way. */
  loadingMore: boolean;
}

export const NO_BROWSE_RESULTS: BrowseResults = { rooms: [], hasMore: false, loadingMore: false };

/** `incoming` after `listed`, without the rooms already listed (by id) or listed twice in the page. */
export function appendNewRooms(listed: readonly OpenChatRoom[], incoming: readonly OpenChatRoom[]): OpenChatRoom[] {
  const seen = new Set(listed.map((room) => room.id));
  const added = incoming.filter((room) => {
    if (seen.has(room.id)) return false;
    seen.add(room.id);
    return true;
  });
  return added.length === 0 ? [...listed] : [...listed, ...added];
}

/** The browse results the tab lists: none of the rooms the user already joined. */
export function roomsToBrowse(results: readonly OpenChatRoom[], joinedIds: ReadonlySet<string>): OpenChatRoom[] {
  return results.filter((room) => !joinedIds.has(room.id));
}

export interface BrowseSession {
  /** The trimmed search text changed (or the joined rooms did): browse again, after the wait when there is text. */
  queryChanged: (query: string) => void;
  /** The next page, at the number of results loaded so far. */
  loadMore: () => void;
  /** Drops the waiting search and every answer still on its way. */
  dispose: () => void;
}

export function createBrowseSession(
  fetchPage: (query: string, offset: number) => Promise<BrowsePage>,
  show: (results: BrowseResults) => void,
): BrowseSession {
  let latest = 0;
  /** The text the next search sends. */
  let query = "";
  /** The text the shown results were found for; later pages ask for it. */
  let shownQuery = "";
  let results = NO_BROWSE_RESULTS;
  let timer: ReturnType<typeof setTimeout> | null = null;

  const publish = (next: BrowseResults) => {
    results = next;
    show(next);
  };

  const cancelWait = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };

  const request = (text: string, offset: number, apply: (page: BrowsePage) => void) => {
    latest += 1;
    const mine = latest;
    fetchPage(text, offset).then(
      (page) => {
        if (mine === latest) apply(page);
      },
      (error: unknown) => {
        // The list stays as it was; only the current request may end the loading flag.
        console.warn("[OpenChat] browse failed", error);
        if (mine === latest && results.loadingMore) publish({ ...results, loadingMore: false });
      },
    );
  };

  const search = () => {
    timer = null;
    if (results.loadingMore) publish({ ...results, loadingMore: false });
    const text = query;
    request(text, 0, (page) => {
      shownQuery = text;
      publish({ rooms: appendNewRooms([], page.rooms), hasMore: page.hasMore, loadingMore: false });
    });
  };

  return {
    queryChanged(next) {
      cancelWait();
      query = next;
      if (next === "") search();
      else timer = setTimeout(search, BROWSE_DEBOUNCE_MS);
    },
    loadMore() {
      if (results.loadingMore || !results.hasMore) return;
      publish({ ...results, loadingMore: true });
      request(shownQuery, results.rooms.length, (page) =>
        publish({ rooms: appendNewRooms(results.rooms, page.rooms), hasMore: page.hasMore, loadingMore: false }),
      );
    },
    dispose() {
      cancelWait();
      latest += 1;
    },
  };
}
