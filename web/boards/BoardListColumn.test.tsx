// @vitest-environment happy-dom
/**
 * The list column over the pane's state, against a server whose every
 * answer the test gives: what is asked for per filter, which answers count,
 * what a filter change opens, and selection with its moves and deletes.
 */
import { act, useEffect } from "react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { initTranslator } from "../appearance/i18n";
import { normalizeUser } from "../server/records";
import { StorageClient } from "../server/storage";
import { cleanup, click, mouseDown, one, render, typeInto } from "../widgets/testing/render";
import { BoardListColumn } from "./BoardListColumn";
import { authorFilterKey, categoryFilterKey, mineOnlyKey } from "./boardStored";
import { article } from "./testing/articleFixture";
import type { BoardLink, BoardPaneApi } from "./types";
import { useBoardArticlePane } from "./useBoardArticlePane";

const ME = normalizeUser({ id: "u-me", nickname: "Me", email: "me@example.org", username: "me" });
if (ME === null) throw new Error("fixture user");
const BOARD = "b1";
const CATEGORIES = [
  { id: "c-news", name: "News" },
  { id: "c-q", name: "Questions" },
];

interface Call {
  method: string;
  params: Record<string, unknown>;
  answer(result: unknown): Promise<void>;
  refuse(error: Error): Promise<void>;
}

async function settle(): Promise<void> {
  await act(async () => {
    await Promise.resolve();
    await Promise.resolve();
  });
}

function deferredLink() {
  const calls: Call[] = [];
  const link: BoardLink = {
    rpc: (method: string, params?: unknown) =>
      new Promise((resolve, reject) => {
        calls.push({
          method,
          params: (params ?? {}) as Record<string, unknown>,
          answer: async (result) => {
            resolve(result as never);
            await settle();
          },
          refuse: async (error) => {
            reject(error);
            await settle();
          },
        });
      }),
    onPush: () => () => {},
  };
  const of = (method: string) => calls.filter((call) => call.method === method);
  return { link, calls, of, last: (method: string) => of(method).at(-1) as Call };
}

let server: ReturnType<typeof deferredLink>;
let pane: BoardPaneApi;
let alertBox: ReturnType<typeof vi.fn<(text: string) => void>>;

function Harness({ canManage, isSelfChannel }: { canManage: boolean; isSelfChannel: boolean }) {
  const model = useBoardArticlePane({
    currentUser: ME as NonNullable<typeof ME>,
    boardId: BOARD,
    categoryVersion: 0,
    canManage,
    isSelfChannel,
    link: server.link,
  });
  useEffect(() => {
    pane = model.pane;
  });
  return <BoardListColumn pane={model.pane} list={model.list} width={320} />;
}

function page(ids: string[], fields: (id: string) => Record<string, unknown> = () => ({})) {
  return { articles: ids.map((id) => ({ ...article(id), ...fields(id) })), total_count: ids.length };
}

/** Mounts the column and answers its categories and first page. */
async function start(
  options: { canManage?: boolean; isSelfChannel?: boolean; ids?: string[]; categories?: unknown[] } = {},
) {
  render(<Harness canManage={options.canManage ?? false} isSelfChannel={options.isSelfChannel ?? false} />);
  await server.last("getBoardCategories").answer({ categories: options.categories ?? CATEGORIES });
  await server.last("getBoardArticles").answer(page(options.ids ?? ["a1", "a2", "a3"]));
}

const rowIds = () => [...document.querySelectorAll<HTMLElement>(".board-row")].map((row) => row.dataset.boardId);
const row = (id: string) => {
  const found = [...document.querySelectorAll<HTMLElement>(".board-row")].find((item) => item.dataset.boardId === id);
  if (found === undefined) throw new Error(`no row ${id}`);
  return found;
};
const chip = (name: string) => {
  const found = [...document.querySelectorAll<HTMLElement>(".board-category-chip")].find(
    (item) => item.textContent === name,
  );
  if (found === undefined) throw new Error(`no chip ${name}`);
  return found;
};
/** The part of a page request the filters decide. */
const filterPart = (call: Call) => {
  const { offset, limit, board_id, ...rest } = call.params;
  void limit;
  void board_id;
  return { offset, ...rest };
};

beforeAll(async () => {
  await initTranslator("en");
  StorageClient.client().initialize("https://storage.test");
});

beforeEach(() => {
  localStorage.clear();
  server = deferredLink();
  vi.spyOn(console, "error").mockImplementation(() => {});
  alertBox = vi.fn<(text: string) => void>();
  window.alert = alertBox;
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("pane start", () => {
  it("shows a board opened for the first time with every category and no author filter", async () => {
    await start();
    expect(filterPart(server.last("getBoardArticles"))).toEqual({ offset: 0 });
    expect(one(".board-category-chip.scope").textContent).toBe("All ▾");
    expect(one(".board-filter-btn").classList.contains("active")).toBe(false);
    expect(one(".board-count").textContent).toBe("3");
    expect(rowIds()).toEqual(["a1", "a2", "a3"]);
  });

  it("drops a stored category that no longer exists before asking for the first page", async () => {
    localStorage.setItem(categoryFilterKey(BOARD), "c-gone");
    await start();
    expect(server.of("getBoardArticles")).toHaveLength(1);
    expect(filterPart(server.last("getBoardArticles"))).toEqual({ offset: 0 });
    expect(localStorage.getItem(categoryFilterKey(BOARD))).toBe("all");
  });

  it("starts filtered to the user's own articles from the older key, and writes the new one on a change", async () => {
    localStorage.setItem(mineOnlyKey(BOARD), "1");
    await start();
    expect(filterPart(server.last("getBoardArticles"))).toEqual({ offset: 0, author_ids: [ME.id] });
    click(one(".board-filter-btn"));
    await server.last("getBoardAuthors").answer({
      authors: [
        { id: ME.id, nickname: "Me", article_count: 2 },
        { id: "u-bob", nickname: "Bob", article_count: 4 },
      ],
    });
    const boxes = [...document.querySelectorAll<HTMLInputElement>(".board-filter-row input")];
    expect(boxes.map((box) => box.checked)).toEqual([true, false]);
    click(boxes[1]);
    expect(JSON.parse(localStorage.getItem(authorFilterKey(BOARD)) ?? "")).toEqual({ authorIds: [ME.id, "u-bob"] });
    expect(filterPart(server.last("getBoardArticles"))).toEqual({ offset: 0, author_ids: [ME.id, "u-bob"] });
  });

  it("keeps the list when the categories fail to load and still loads the first page", async () => {
    render(<Harness canManage={false} isSelfChannel={false} />);
    await server.last("getBoardCategories").refuse(new Error("RPC Error 500: down"));
    expect(console.error).toHaveBeenCalledWith("Failed to load categories:", expect.any(Error));
    await server.last("getBoardArticles").answer(page(["a1"]));
    expect(rowIds()).toEqual(["a1"]);
  });

  it.each([
    [false, true],
    [true, false],
  ])("self channel %s: the author filter button shown %s", async (isSelfChannel, shown) => {
    await start({ isSelfChannel });
    expect(document.querySelectorAll(".board-filter-btn")).toHaveLength(shown ? 1 : 0);
  });
});

describe("scope and answers", () => {
  it("sends the uncategorised flag, then only a chosen category, and goes back to uncategorised", async () => {
    await start();
    click(one(".board-category-chip.scope"));
    click([...one(".board-scope-menu").querySelectorAll("button")][1]);
    expect(localStorage.getItem(categoryFilterKey(BOARD))).toBe("uncategorized");
    expect(filterPart(server.last("getBoardArticles"))).toEqual({ offset: 0, uncategorized: true });
    click(chip("News"));
    expect(filterPart(server.last("getBoardArticles"))).toEqual({ offset: 0, category_id: "c-news" });
    expect(one(".board-category-chip.scope").textContent).toBe("Uncategorized");
    click(one(".board-category-chip.scope"));
    expect(filterPart(server.last("getBoardArticles"))).toEqual({ offset: 0, uncategorized: true });
  });

  it("never shows an older page answer that arrives after a newer one", async () => {
    await start();
    click(chip("News"));
    const older = server.last("getBoardArticles");
    click(chip("Questions"));
    const newer = server.last("getBoardArticles");
    await newer.answer(page(["q1"]));
    await older.answer(page(["n1", "n2"]));
    expect(rowIds()).toEqual(["q1"]);
    // Only the newest request ends the loading state.
    expect(document.querySelectorAll(".board-loading")).toHaveLength(0);
  });

  it("opens the first article of the new page after a filter change, or closes the open one when it is empty", async () => {
    await start();
    click(chip("News"));
    await server.last("getBoardArticles").answer(page(["n1", "n2"]));
    expect(server.last("getBoardArticle").params).toEqual({ article_id: "n1" });
    await server.last("getBoardArticle").answer(article("n1"));
    expect(pane.viewMode).toBe("detail");
    expect(row("n1").classList.contains("active")).toBe(true);
    click(chip("Questions"));
    await server.last("getBoardArticles").answer(page([]));
    expect(pane.viewMode).toBe("list");
    expect(pane.openedArticle).toBeNull();
    expect(one(".board-empty").textContent).toBe("No posts yet");
  });

  it("opens the row clicked last, whatever order the answers come in, and updates its list entry", async () => {
    await start();
    click(row("a1"));
    click(row("a2"));
    const [first, second] = server.of("getBoardArticle");
    const serial = pane.openSerial;
    await second.answer(article("a2", { title: "Fresh title" }));
    await first.answer(article("a1"));
    expect(pane.openedArticle?.id).toBe("a2");
    expect(pane.openSerial).toBe(serial + 1);
    expect(one(".board-row.active .board-row-title-text").textContent).toBe("Fresh title");
  });

  it("reloads but opens nothing while the composer is open", async () => {
    await start();
    act(() => pane.openComposer(null));
    click(chip("News"));
    await server.last("getBoardArticles").answer(page(["n1"]));
    expect(server.of("getBoardArticle")).toHaveLength(0);
    expect(pane.viewMode).toBe("create");
  });

  it("applies the search 300 ms after the last key, trimmed", async () => {
    vi.useFakeTimers();
    await start();
    const search = one<HTMLInputElement>(".board-search");
    typeInto(search, "lun");
    act(() => {
      vi.advanceTimersByTime(200);
    });
    typeInto(search, " lunch ");
    act(() => {
      vi.advanceTimersByTime(299);
    });
    expect(server.of("getBoardArticles")).toHaveLength(1);
    act(() => {
      vi.advanceTimersByTime(1);
    });
    expect(server.of("getBoardArticles")).toHaveLength(2);
    expect(filterPart(server.last("getBoardArticles"))).toEqual({ offset: 0, search: "lunch" });
  });

  it.each([
    [20, 1],
    [19, 0],
  ])("a first page of %d articles leaves %d sentinels", async (count, sentinels) => {
    await start({ ids: Array.from({ length: count }, (_, index) => `a${index}`) });
    expect(document.querySelectorAll(".board-list-sentinel")).toHaveLength(sentinels);
  });

  it("pages when the sentinel comes into view, and does not retry a failed page in a loop", async () => {
    // Observers that tell only when the test says the sentinel is in view.
    const live = new Set<IntersectionObserverCallback>();
    vi.stubGlobal(
      "IntersectionObserver",
      class {
        constructor(private readonly callback: IntersectionObserverCallback) {}
        observe() {
          live.add(this.callback);
        }
        disconnect() {
          live.delete(this.callback);
        }
      },
    );
    const intersect = () =>
      act(() => {
        for (const callback of [...live]) {
          callback([{ isIntersecting: true } as IntersectionObserverEntry], {} as IntersectionObserver);
        }
      });
    await start({ ids: Array.from({ length: 20 }, (_, index) => `a${index}`) });
    intersect();
    expect(filterPart(server.last("getBoardArticles"))).toEqual({ offset: 20 });
    await server.last("getBoardArticles").refuse(new Error("RPC Error 500: down"));
    intersect();
    expect(server.of("getBoardArticles")).toHaveLength(2);
    // A refresh that succeeds pages again.
    act(() => void pane.loadArticles(true));
    await server.last("getBoardArticles").answer(page(Array.from({ length: 20 }, (_, index) => `a${index}`)));
    intersect();
    expect(filterPart(server.last("getBoardArticles"))).toEqual({ offset: 20 });
    await server.last("getBoardArticles").answer(page(["b1", "a3"]));
    expect(rowIds()).toHaveLength(21);
    expect(document.querySelectorAll(".board-list-sentinel")).toHaveLength(0);
    vi.unstubAllGlobals();
  });

  it("keeps the list when a page fails", async () => {
    await start();
    act(() => void pane.loadArticles(true));
    await server.last("getBoardArticles").refuse(new Error("RPC Error 500: down"));
    expect(console.error).toHaveBeenCalledWith("Failed to load boards:", expect.any(Error));
    expect(rowIds()).toEqual(["a1", "a2", "a3"]);
  });

  it("reads a page with broken records without failing", async () => {
    render(<Harness canManage={false} isSelfChannel={false} />);
    await server.last("getBoardCategories").answer({ categories: "none" });
    await server.last("getBoardArticles").answer({
      articles: [null, { id: "ok", title: 5, attachments: "x", author: null }, { title: "no id" }],
      total_count: "many",
    });
    expect(rowIds()).toEqual(["ok"]);
    expect(one(".board-count").textContent).toBe("0");
    expect(document.querySelectorAll(".board-category-chip")).toHaveLength(0);
  });
});

describe("selection", () => {
  const others = (id: string) => ({ author_id: id === "a2" ? ME.id : "u-bob" });

  async function startSelecting(canManage: boolean) {
    vi.useFakeTimers();
    render(<Harness canManage={canManage} isSelfChannel={false} />);
    await server.last("getBoardCategories").answer({ categories: CATEGORIES });
    await server.last("getBoardArticles").answer(page(["a1", "a2", "a3"], others));
  }

  function longPress(id: string) {
    mouseDown(row(id));
    act(() => {
      vi.advanceTimersByTime(450);
    });
    // The click that ends the press does not toggle the row again.
    click(row(id));
  }

  it("does nothing on a long press on someone else's article for a plain member", async () => {
    await startSelecting(false);
    longPress("a1");
    expect(document.querySelectorAll(".board-select-cancel")).toHaveLength(0);
  });

  it("dims the rows a member may not manage and lets only the own ones be selected", async () => {
    await startSelecting(false);
    longPress("a2");
    expect(one(".board-selected-count").textContent).toBe("1 selected");
    expect(row("a2").classList.contains("checked")).toBe(true);
    expect(["a1", "a3"].map((id) => row(id).classList.contains("dimmed"))).toEqual([true, true]);
    click(row("a1"));
    expect(one(".board-selected-count").textContent).toBe("1 selected");
    click(row("a2"));
    expect(one(".board-selected-count").textContent).toBe("0 selected");
    expect(one<HTMLButtonElement>(".board-select-delete").disabled).toBe(true);
    click(one(".board-select-cancel"));
    expect(document.querySelectorAll(".board-row.dimmed")).toHaveLength(0);
  });

  it("keeps the selection and the first move when the second move fails", async () => {
    await startSelecting(true);
    longPress("a1");
    click(row("a2"));
    click(row("a3"));
    click(one(".board-move-btn"));
    click([...one(".board-move-list").querySelectorAll("button")][2]);
    await server.last("updateBoardArticle").answer(null);
    await server.last("updateBoardArticle").refuse(new Error("RPC Error 500: no"));
    expect(server.of("updateBoardArticle").map((call) => call.params)).toEqual([
      { article_id: "a1", category_id: "c-q" },
      { article_id: "a2", category_id: "c-q" },
    ]);
    expect(alertBox).toHaveBeenCalledWith("Couldn't move the posts.");
    expect(one(".board-selected-count").textContent).toBe("3 selected");
  });

  it("takes the deleted articles out of the list when a later delete fails, and keeps the rest selected", async () => {
    await startSelecting(true);
    longPress("a1");
    click(row("a2"));
    click(row("a3"));
    click(one(".board-select-delete"));
    expect(one(".confirm-modal-message").textContent).toBe("Delete 3 posts.\nThis cannot be undone.");
    click(one(".prompt-modal-actions .danger"));
    await server.last("deleteBoardArticle").answer(null);
    await server.last("deleteBoardArticle").refuse(new Error("RPC Error 500: no"));
    expect(server.of("deleteBoardArticle")).toHaveLength(2);
    expect(alertBox).toHaveBeenCalledWith("Failed to delete.");
    expect(rowIds()).toEqual(["a2", "a3"]);
    expect(pane.total).toBe(2);
    expect(one(".board-selected-count").textContent).toBe("2 selected");
    expect(["a2", "a3"].map((id) => row(id).classList.contains("checked"))).toEqual([true, true]);
    // The deleted one's push is the pane's echo; the failed one's is not.
    expect(pane.echo.take("a1")).toBe(true);
    expect(pane.echo.take("a2")).toBe(false);
  });

  it("closes the open article when it is among the deleted and ends selection mode", async () => {
    await startSelecting(true);
    click(row("a3"));
    await server.last("getBoardArticle").answer(article("a3"));
    expect(pane.viewMode).toBe("detail");
    longPress("a3");
    click(one(".board-select-delete"));
    click(one(".prompt-modal-actions .danger"));
    await server.last("deleteBoardArticle").answer(null);
    expect(rowIds()).toEqual(["a1", "a2"]);
    expect(pane.viewMode).toBe("list");
    expect(document.querySelectorAll(".board-select-cancel")).toHaveLength(0);
  });
});
