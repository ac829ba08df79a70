/**
 * The browse list's requests: one search after the text rests, an empty
 * text at once, late answers dropped, and pages appended without the rooms
 * already listed.
 */
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { OpenChatRoom } from "../server/featureRecords";
import {
  appendNewRooms,
  BROWSE_DEBOUNCE_MS,
  createBrowseSession,
  roomsToBrowse,
  type BrowsePage,
  type BrowseResults,
  type BrowseSession,
} from "./openChatBrowse";

function room(id: string): OpenChatRoom {
  return {
    id,
    name: `Room ${id}`,
    description: "",
    language: "en",
    avatar_url: null,
    member_count: 1,
    max_members: 100,
    owner: { nickname: "" },
    official: false,
    closed: false,
    is_member: false,
    me: null,
    unread_count: 0,
  };
}

const ids = (rooms: readonly OpenChatRoom[]) => rooms.map((entry) => entry.id);

interface Asked {
  query: string;
  offset: number;
  answer(page: BrowsePage): Promise<void>;
  fail(): Promise<void>;
}

let asked: Asked[];
let shown: BrowseResults[];
let session: BrowseSession;
const latestShown = () => shown[shown.length - 1];
const settle = () => Promise.resolve().then(() => undefined);

beforeEach(() => {
  vi.useFakeTimers();
  asked = [];
  shown = [];
  session = createBrowseSession(
    (query, offset) =>
      new Promise<BrowsePage>((resolve, reject) => {
        asked.push({
          query,
          offset,
          answer: (page) => {
            resolve(page);
            return settle();
          },
          fail: () => {
            reject(new Error("offline"));
            return settle();
          },
        });
      }),
    (results) => shown.push(results),
  );
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

afterEach(() => {
  session.dispose();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("when a browse request goes out", () => {
  it("sends one request for three letters typed within the wait, then one at once for a cleared field", () => {
    session.queryChanged("ha");
    vi.advanceTimersByTime(BROWSE_DEBOUNCE_MS - 1);
    session.queryChanged("har");
    vi.advanceTimersByTime(BROWSE_DEBOUNCE_MS - 1);
    expect(asked).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(asked.map(({ query, offset }) => ({ query, offset }))).toEqual([{ query: "har", offset: 0 }]);

    session.queryChanged("");
    expect(asked.map(({ query }) => query)).toEqual(["har", ""]);
  });

  it("never sends a search still waiting when the field is cleared", () => {
    session.queryChanged("har");
    session.queryChanged("");
    vi.advanceTimersByTime(BROWSE_DEBOUNCE_MS * 2);
    expect(asked.map(({ query }) => query)).toEqual([""]);
  });
});

describe("which answer is shown", () => {
  it("drops the answer to an earlier search that arrives after the later one", async () => {
    session.queryChanged("ha");
    vi.advanceTimersByTime(BROWSE_DEBOUNCE_MS);
    session.queryChanged("harbour");
    vi.advanceTimersByTime(BROWSE_DEBOUNCE_MS);
    const [early, late] = asked;
    await late.answer({ rooms: [room("b")], hasMore: false });
    await early.answer({ rooms: [room("a")], hasMore: true });
    expect(ids(latestShown().rooms)).toEqual(["b"]);
    expect(latestShown().hasMore).toBe(false);
  });

  it("keeps the list as it was when a browse fails", async () => {
    session.queryChanged("");
    await asked[0].answer({ rooms: [room("a")], hasMore: false });
    session.queryChanged("x");
    vi.advanceTimersByTime(BROWSE_DEBOUNCE_MS);
    const before = shown.length;
    await asked[1].fail();
    expect(shown).toHaveLength(before);
    expect(ids(latestShown().rooms)).toEqual(["a"]);
  });
});

describe("paging", () => {
  it("asks the next page at the number loaded and appends only rooms not yet listed", async () => {
    session.queryChanged("");
    await asked[0].answer({ rooms: [room("a"), room("b")], hasMore: true });
    session.loadMore();
    expect(latestShown().loadingMore).toBe(true);
    // A second press while the page is on its way asks nothing more.
    session.loadMore();
    expect(asked.map(({ offset }) => offset)).toEqual([0, 2]);
    // A room created meanwhile shifts the server's pages: "b" comes again.
    await asked[1].answer({ rooms: [room("b"), room("c"), room("c")], hasMore: false });
    expect(latestShown()).toEqual({ rooms: [room("a"), room("b"), room("c")], hasMore: false, loadingMore: false });
    session.loadMore();
    expect(asked).toHaveLength(2);
  });

  it("asks later pages for the text the shown results were found for, not the text still waiting", async () => {
    session.queryChanged("har");
    vi.advanceTimersByTime(BROWSE_DEBOUNCE_MS);
    await asked[0].answer({ rooms: [room("a")], hasMore: true });
    session.queryChanged("harb");
    session.loadMore();
    expect(asked.map(({ query, offset }) => [query, offset])).toEqual([
      ["har", 0],
      ["har", 1],
    ]);
  });

  it("drops a page asked before a new search and ends its loading flag", async () => {
    session.queryChanged("");
    await asked[0].answer({ rooms: [room("a")], hasMore: true });
    session.loadMore();
    session.queryChanged("");
    expect(latestShown().loadingMore).toBe(false);
    await asked[2].answer({ rooms: [room("z")], hasMore: false });
    await asked[1].answer({ rooms: [room("b")], hasMore: false });
    expect(ids(latestShown().rooms)).toEqual(["z"]);
  });

  it("ends the loading flag when the page fails, keeping the rooms and the button", async () => {
    session.queryChanged("");
    await asked[0].answer({ rooms: [room("a")], hasMore: true });
    session.loadMore();
    await asked[1].fail();
    expect(latestShown()).toEqual({ rooms: [room("a")], hasMore: true, loadingMore: false });
  });
});

describe("the rooms listed", () => {
  it.each([
    { listed: [], incoming: ["a", "a"], expected: ["a"] },
    { listed: ["a", "b"], incoming: ["b", "c"], expected: ["a", "b", "c"] },
    { listed: ["a"], incoming: [], expected: ["a"] },
  ])("$listed + $incoming -> $expected", ({ listed, incoming, expected }) => {
    expect(ids(appendNewRooms(listed.map(room), incoming.map(room)))).toEqual(expected);
  });

  it("leaves out the rooms the user joined", () => {
    expect(ids(roomsToBrowse([room("a"), room("b"), room("c")], new Set(["b"])))).toEqual(["a", "c"]);
  });
});
