import { describe, expect, it, vi } from "vitest";

import { createChannelSearch, isSearchShortcut, resultText, type SearchMessages } from "./channelSearch";

interface Call {
  q: string;
  answer: (messages: unknown) => void;
  fail: (error: Error) => void;
}

/** A server whose answers the test gives, in any order. */
function heldServer() {
  const calls: Call[] = [];
  const searchMessages: SearchMessages = (params) =>
    new Promise((resolve, reject) => {
      calls.push({ q: params.q, answer: (messages) => resolve({ messages } as never), fail: reject });
    });
  return { calls, searchMessages };
}

const wire = (id: string) => ({ id, type: "text", content: `text ${id}`, created_at: "2026-01-01T00:00:00Z" });
const ids = (search: ReturnType<typeof createChannelSearch>) => search.store.get().results.map((m) => m.id);

describe("channel search", () => {
  it("asks for the trimmed query and shows the answer oldest first", async () => {
    const server = heldServer();
    const search = createChannelSearch("c-1", (params) => {
      expect(params).toEqual({ channel_id: "c-1", q: "lunch", limit: 50 });
      return server.searchMessages(params);
    });
    search.setQuery("  lunch ");
    const done = search.search();
    expect(search.store.get().searching).toBe(true);
    server.calls[0].answer([wire("newest"), wire("middle"), wire("oldest")]);
    await done;
    expect(ids(search)).toEqual(["oldest", "middle", "newest"]);
    expect(search.store.get().searching).toBe(false);
  });

  it("an answer for an earlier query never replaces the newer results", async () => {
    const server = heldServer();
    const search = createChannelSearch("c-1", server.searchMessages);
    search.setQuery("first");
    const first = search.search();
    search.setQuery("second");
    const second = search.search();
    server.calls[1].answer([wire("s1")]);
    await second;
    server.calls[0].answer([wire("f1"), wire("f2")]);
    await first;
    expect(ids(search)).toEqual(["s1"]);
    expect(search.store.get().searching).toBe(false);
  });

  it("a late answer arriving while a newer search still runs leaves it running", async () => {
    const server = heldServer();
    const search = createChannelSearch("c-1", server.searchMessages);
    search.setQuery("first");
    const first = search.search();
    search.setQuery("second");
    void search.search();
    server.calls[0].answer([wire("f1")]);
    await first;
    expect(search.store.get()).toMatchObject({ results: [], searching: true });
  });

  it.each<[string, (search: ReturnType<typeof createChannelSearch>) => Promise<void>]>([
    [
      "a blank query searched after it",
      async (search) => {
        search.setQuery("   ");
        await search.search();
      },
    ],
    ["the bar closed", (search) => Promise.resolve(search.dispose())],
  ])("an answer still on its way is dropped after %s", async (_name, then) => {
    const server = heldServer();
    const search = createChannelSearch("c-1", server.searchMessages);
    search.setQuery("first");
    const first = search.search();
    await then(search);
    server.calls[0].answer([wire("f1")]);
    await first;
    expect(ids(search)).toEqual([]);
    expect(server.calls).toHaveLength(1);
  });

  it.each([
    ["a failure", (call: Call) => call.fail(new Error("RPC Error 500")), true],
    ["an answer without its list", (call: Call) => call.answer(undefined), false],
  ])("%s shows no results", async (_name, settle, logged) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const server = heldServer();
    const search = createChannelSearch("c-1", server.searchMessages);
    search.setQuery("old");
    search.setQuery("lunch");
    const done = search.search();
    settle(server.calls[0]);
    await done;
    expect(search.store.get()).toMatchObject({ results: [], searching: false, activeIndex: -1 });
    expect(warn).toHaveBeenCalledTimes(logged ? 1 : 0);
    warn.mockRestore();
  });

  it("the active result moves within the results and typing clears it", async () => {
    const server = heldServer();
    const search = createChannelSearch("c-1", server.searchMessages);
    search.setQuery("x");
    const done = search.search();
    server.calls[0].answer([wire("c"), wire("b"), wire("a")]);
    await done;
    const steps: number[] = [];
    for (const delta of [1, 1, 1, 1, -1, -1, -1] as const) {
      search.moveActive(delta);
      steps.push(search.store.get().activeIndex);
    }
    expect(steps).toEqual([0, 1, 2, 2, 1, 0, 0]);
    search.setQuery("xy");
    expect(search.store.get().activeIndex).toBe(-1);
  });
});

describe("search texts and keys", () => {
  it.each([
    ["short", "lunch", "lunch"],
    ["cut at 80", "a".repeat(100), "a".repeat(80)],
    ["whole emoji", "😀".repeat(81), "😀".repeat(80)],
    ["megabytes of emoji", "😀".repeat(2_500_000), "😀".repeat(80)],
  ])("result text: %s", (_name, content, shown) => {
    expect(resultText(content)).toBe(shown);
  });

  it.each([
    [{ key: "f", ctrlKey: true, metaKey: false, altKey: false }, true],
    [{ key: "F", ctrlKey: true, metaKey: false, altKey: false }, true],
    [{ key: "f", ctrlKey: false, metaKey: true, altKey: false }, true],
    [{ key: "f", ctrlKey: false, metaKey: false, altKey: false }, false],
    [{ key: "f", ctrlKey: true, metaKey: false, altKey: true }, false],
    [{ key: "g", ctrlKey: true, metaKey: false, altKey: false }, false],
  ])("shortcut %o -> %s", (event, opens) => {
    expect(isSearchShortcut(event)).toBe(opens);
  });
});
