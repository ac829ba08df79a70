// The starred list's requests under fake timers: the search waits 300 ms
// after the last change (none after a workspace change), and only the
// newest request's answer may change the list.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { RpcCall } from "../server/rpcCatalogue";
import { createStarredPane, STARRED_SEARCH_DELAY_MS, type StarredPaneModel } from "./starredQuery";

interface Call {
  method: string;
  params: Record<string, unknown>;
  resolve(result: unknown): void;
  reject(error: Error): void;
}

const calls: Call[] = [];
const rpc = ((method: string, params: Record<string, unknown>) =>
  new Promise((resolve, reject) => calls.push({ method, params, resolve, reject }))) as unknown as RpcCall;

const callsOf = (method: string) => calls.filter((call) => call.method === method);
const lastCallOf = (method: string): Call => {
  const call = callsOf(method).at(-1);
  if (call === undefined) throw new Error(`no ${method} call`);
  return call;
};

function entry(id: string, tags: string[] = []) {
  return {
    id,
    channel_id: "c-1",
    sender_id: "u-bob",
    type: "text",
    content: `text of ${id}`,
    created_at: "2026-01-01T00:00:00.000Z",
    tags: tags.map((name) => ({ id: `t-${name}`, name, count: 1 })),
  };
}

function page(ids: string[], count = ids.length, hasMore = false) {
  return { starred: ids.map((id) => entry(id)), count, has_more: hasMore };
}

/** Lets the answers given so far reach the model. */
const settle = () => vi.advanceTimersByTimeAsync(0);

const ids = (pane: StarredPaneModel) => pane.store.get().entries.map((item) => item.id);

let pane: StarredPaneModel;

beforeEach(async () => {
  vi.useFakeTimers();
  calls.length = 0;
  vi.spyOn(console, "error").mockImplementation(() => {});
  pane = createStarredPane(rpc, "tenant-a");
  pane.open();
  lastCallOf("getStarredMessages").resolve(page(["m1", "m2"]));
  lastCallOf("getStarTags").resolve({ tags: [] });
  await settle();
});
afterEach(() => {
  pane.close();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("search timing", () => {
  it("asks 300 ms after the last key; a key within 300 ms postpones the request", async () => {
    pane.setQuery("pl");
    await vi.advanceTimersByTimeAsync(200);
    pane.setQuery("plan ");
    await vi.advanceTimersByTimeAsync(STARRED_SEARCH_DELAY_MS - 1);
    expect(callsOf("getStarredMessages")).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(callsOf("getStarredMessages")).toHaveLength(2);
    expect(lastCallOf("getStarredMessages").params).toEqual({
      q: "plan",
      tag_ids: [],
      offset: 0,
      limit: 30,
      tenant_id: "tenant-a",
    });
  });

  it("a workspace change empties the list and asks at once, dropping a pending search", async () => {
    pane.setQuery("plan");
    pane.setTenant("tenant-b");
    expect(pane.store.get()).toMatchObject({ entries: [], count: 0, hasMore: false, loading: true });
    expect(lastCallOf("getStarredMessages").params).toMatchObject({ q: "plan", tenant_id: "tenant-b" });
    await vi.advanceTimersByTimeAsync(STARRED_SEARCH_DELAY_MS);
    expect(callsOf("getStarredMessages")).toHaveLength(2);
  });

  it("two tags send both ids; Reset clears them and asks again", async () => {
    pane.toggleTag("t-work");
    pane.toggleTag("t-urgent");
    await vi.advanceTimersByTimeAsync(STARRED_SEARCH_DELAY_MS);
    expect(lastCallOf("getStarredMessages").params.tag_ids).toEqual(["t-work", "t-urgent"]);
    pane.clearTags();
    await vi.advanceTimersByTimeAsync(STARRED_SEARCH_DELAY_MS);
    expect(lastCallOf("getStarredMessages").params.tag_ids).toEqual([]);
    expect(callsOf("getStarredMessages")).toHaveLength(3);
  });

  it("closing the pane cancels the pending search", async () => {
    pane.setQuery("plan");
    pane.close();
    await vi.advanceTimersByTimeAsync(STARRED_SEARCH_DELAY_MS * 2);
    expect(callsOf("getStarredMessages")).toHaveLength(1);
  });
});

describe("only the newest request changes the list", () => {
  it.each([
    ["an older query", (model: StarredPaneModel) => model.setQuery("plan")],
    ["an older tag filter", (model: StarredPaneModel) => model.toggleTag("t-work")],
    ["an older workspace", (model: StarredPaneModel) => model.setTenant("tenant-b")],
  ])("an answer for %s that comes last is dropped", async (_, change) => {
    pane.setQuery("old");
    await vi.advanceTimersByTimeAsync(STARRED_SEARCH_DELAY_MS);
    const older = lastCallOf("getStarredMessages");
    change(pane);
    await vi.advanceTimersByTimeAsync(STARRED_SEARCH_DELAY_MS);
    const newer = lastCallOf("getStarredMessages");
    expect(newer).not.toBe(older);

    newer.resolve(page(["new"]));
    await settle();
    older.resolve(page(["stale-1", "stale-2"], 2));
    await settle();
    expect(ids(pane)).toEqual(["new"]);
    expect(pane.store.get()).toMatchObject({ count: 1, loading: false });
  });

  it("an older answer neither ends the newer request's loading nor shows meanwhile", async () => {
    pane.setQuery("old");
    await vi.advanceTimersByTimeAsync(STARRED_SEARCH_DELAY_MS);
    const older = lastCallOf("getStarredMessages");
    pane.setQuery("new");
    older.resolve(page(["stale"]));
    await settle();
    expect(ids(pane)).toEqual(["m1", "m2"]);
    expect(pane.store.get().loading).toBe(true);
  });

  it("a later page of the previous search is not appended to the new one", async () => {
    pane.store.update({ hasMore: true });
    pane.loadMore();
    const more = lastCallOf("getStarredMessages");
    expect(more.params.offset).toBe(2);
    pane.setQuery("plan");
    await vi.advanceTimersByTimeAsync(STARRED_SEARCH_DELAY_MS);
    lastCallOf("getStarredMessages").resolve(page(["p1"]));
    await settle();
    more.resolve(page(["m3"], 3));
    await settle();
    expect(ids(pane)).toEqual(["p1"]);
  });
});

describe("pages and failures", () => {
  it("a later page appends; Load more waits while a page is loading", async () => {
    pane.reload();
    lastCallOf("getStarredMessages").resolve(page(["m1", "m2"], 3, true));
    await settle();
    pane.loadMore();
    pane.loadMore();
    expect(callsOf("getStarredMessages").filter((call) => call.params.offset === 2)).toHaveLength(1);
    lastCallOf("getStarredMessages").resolve(page(["m3"], 3, false));
    await settle();
    expect(ids(pane)).toEqual(["m1", "m2", "m3"]);
    expect(pane.store.get()).toMatchObject({ hasMore: false, count: 3, failed: false });
  });

  it.each([
    ["an error", (call: Call) => call.reject(new Error("offline"))],
    ["an answer without its list", (call: Call) => call.resolve({ count: 5 })],
  ])("the first page failing with %s shows the failure and keeps the entries", async (_, fail) => {
    pane.reload();
    fail(lastCallOf("getStarredMessages"));
    await settle();
    expect(pane.store.get()).toMatchObject({ failed: true, loading: false, count: 2 });
    expect(ids(pane)).toEqual(["m1", "m2"]);
  });

  it("a later page failing only logs", async () => {
    pane.store.update({ hasMore: true });
    pane.loadMore();
    lastCallOf("getStarredMessages").reject(new Error("offline"));
    await settle();
    expect(pane.store.get()).toMatchObject({ failed: false, loading: false, hasMore: true });
    expect(ids(pane)).toEqual(["m1", "m2"]);
  });

  it("a selected tag that no longer exists leaves the filter, and the list is asked again", async () => {
    pane.reload();
    lastCallOf("getStarTags").resolve({
      tags: [
        { id: "t-work", name: "work", count: 1 },
        { id: "t-lunch", name: "lunch", count: 1 },
      ],
    });
    await settle();
    pane.toggleTag("t-lunch");
    pane.toggleTag("t-work");
    await vi.advanceTimersByTimeAsync(STARRED_SEARCH_DELAY_MS);
    const before = callsOf("getStarredMessages").length;
    pane.reload();
    lastCallOf("getStarTags").resolve({ tags: [{ id: "t-work", name: "work", count: 1 }] });
    await settle();
    expect(pane.store.get().selectedTagIds).toEqual(["t-work"]);
    expect(callsOf("getStarredMessages")).toHaveLength(before + 2);
    expect(lastCallOf("getStarredMessages").params.tag_ids).toEqual(["t-work"]);
  });

  it("tags that fail to load keep the old ones", async () => {
    pane.reload();
    lastCallOf("getStarTags").resolve({ tags: [{ id: "t-work", name: "work", count: 2 }] });
    await settle();
    pane.reload();
    lastCallOf("getStarTags").resolve({});
    await settle();
    expect(pane.store.get().tags.map((tag) => tag.name)).toEqual(["work"]);
  });
});

describe("removing and tagging", () => {
  it("removing the last entry empties the list, takes the count to 0 and reloads the tags", async () => {
    pane.reload();
    lastCallOf("getStarredMessages").resolve(page(["only"], 1));
    await settle();
    const removed = pane.remove("only");
    expect(lastCallOf("unstarMessage").params).toEqual({ message_id: "only" });
    lastCallOf("unstarMessage").resolve({});
    await settle();
    expect(pane.store.get()).toMatchObject({ entries: [], count: 0 });
    lastCallOf("getStarTags").resolve({ tags: [] });
    await removed;
    expect(callsOf("getStarTags")).toHaveLength(3);
  });

  it("a removal that ends after a workspace change leaves the new list's count alone", async () => {
    const removed = pane.remove("m1");
    pane.setTenant("tenant-b");
    lastCallOf("getStarredMessages").resolve(page(["b1"], 5, true));
    await settle();
    lastCallOf("unstarMessage").resolve({});
    await settle();
    lastCallOf("getStarTags").resolve({ tags: [] });
    await removed;
    expect(pane.store.get()).toMatchObject({ count: 5 });
    expect(ids(pane)).toEqual(["b1"]);
  });

  it("a failed removal keeps the entry", async () => {
    const removed = pane.remove("m1");
    lastCallOf("unstarMessage").reject(new Error("offline"));
    await removed;
    expect(ids(pane)).toEqual(["m1", "m2"]);
  });

  it("saving sends the cleaned names, closes the editor, then reloads the list and the tags", async () => {
    pane.openEditor("m1");
    pane.setEditorText(" a , , b ");
    const saved = pane.saveEditor();
    void pane.saveEditor();
    expect(callsOf("setStarTags").map((call) => call.params)).toEqual([{ message_id: "m1", tags: ["a", "b"] }]);
    lastCallOf("setStarTags").resolve({});
    await settle();
    expect(pane.store.get().editor).toBeNull();
    lastCallOf("getStarredMessages").resolve(page(["m1", "m2"]));
    await settle();
    lastCallOf("getStarTags").resolve({ tags: [] });
    await saved;
    expect(callsOf("getStarTags")).toHaveLength(2);
  });

  it.each([
    ["only commas and spaces", " , ,"],
    ["the names it has", ""],
  ])("saving %s sends nothing and closes the editor", async (_, text) => {
    pane.openEditor("m1");
    pane.setEditorText(text);
    await pane.saveEditor();
    expect(callsOf("setStarTags")).toEqual([]);
    expect(pane.store.get().editor).toBeNull();
  });

  it("a failed save keeps the editor open with its text", async () => {
    pane.openEditor("m2");
    pane.setEditorText("work");
    const saved = pane.saveEditor();
    lastCallOf("setStarTags").reject(new Error("offline"));
    await saved;
    expect(pane.store.get().editor).toEqual({ messageId: "m2", text: "work", saving: false });
  });
});
