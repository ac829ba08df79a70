// The board's article list in Chromium against the stand-ins, on the seed's
// "General" board (25 posts, newest first): paging by scrolling, the scope
// menu, a search that opens its first match or shows nothing, an outdated
// page answer dropped, long-press selection with dimmed rows, moving the
// selection, and a bulk delete that fails part-way.
import type { Page } from "playwright-core";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { boardArticleId, SEED, startStandins, type Standins } from "../../standin/index.ts";
import { openBoardScreen, type BoardUser } from "./harness/boardScreen";
import { useChromium } from "./harness/chromium";
import type { OpenScreen } from "./harness/screen";

const browser = useChromium();
let standins: Standins;
const open: OpenScreen[] = [];

beforeEach(async () => {
  standins = await startStandins();
});

afterEach(async () => {
  for (const screen of open.splice(0)) await screen.close();
  await standins.stop();
});

interface ListPage {
  page: Page;
  screen: OpenScreen;
  alerts: string[];
}

/** The board screen of the team channel, once the first page of the General board is listed. */
async function listPage(user: BoardUser): Promise<ListPage> {
  const screen = await openBoardScreen(browser(), standins, { user });
  open.push(screen);
  const alerts: string[] = [];
  screen.page.on("dialog", (dialog) => {
    alerts.push(dialog.message());
    void dialog.accept();
  });
  await screen.page.waitForSelector(`.board-row[data-board-id="${boardArticleId(25)}"]`);
  return { page: screen.page, screen, alerts };
}

const rowOf = (seq: number) => `.board-row[data-board-id="${boardArticleId(seq)}"]`;

/** The numbers of the listed rows, top to bottom. */
function listedSeqs(page: Page): Promise<number[]> {
  return page.$$eval(".board-row .board-seq-num", (nodes) =>
    nodes.map((node) => Number((node.textContent ?? "").replace("#", "").trim())),
  );
}

async function waitForSeqs(page: Page, expected: number[]): Promise<void> {
  await page.waitForFunction(
    (expected) =>
      JSON.stringify(
        [...document.querySelectorAll(".board-row .board-seq-num")].map((node) =>
          Number((node.textContent ?? "").replace("#", "").trim()),
        ),
      ) === JSON.stringify(expected),
    expected,
  );
}

function callsOf(method: string): Record<string, unknown>[] {
  return standins.control
    .readLog()
    .filter((entry) => entry.kind === "rpc" && entry.name === method)
    .map((entry) => (entry.detail?.params ?? {}) as Record<string, unknown>);
}

const range = (from: number, to: number) => Array.from({ length: from - to + 1 }, (_, index) => from - index);

/** Holds the mouse down on a row until selection mode shows, then lets go. */
async function longPress(page: Page, seq: number): Promise<void> {
  await page.locator(rowOf(seq)).scrollIntoViewIfNeeded();
  const box = await page.locator(rowOf(seq)).boundingBox();
  if (box === null) throw new Error(`no row #${seq}`);
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.waitForSelector(".board-selected-count");
  await page.mouse.up();
}

describe("article list", () => {
  it("lists a page of 20, the rest once scrolled to the end, and then no more", async () => {
    const { page, screen } = await listPage("alice");
    expect(await listedSeqs(page)).toEqual(range(25, 6));
    expect(await page.textContent(".board-count")).toBe("25");
    await page.locator(".board-list-sentinel").scrollIntoViewIfNeeded();
    await waitForSeqs(page, range(25, 1));
    await page.waitForSelector(".board-list-sentinel", { state: "detached" });
    expect(callsOf("getBoardArticles").map((params) => params.offset)).toEqual([0, 20]);
    // The row of #24 counts its picture and shows it.
    expect(await page.textContent(`${rowOf(24)} .board-row-counts`)).toBe("🖼 1");
    expect(await page.locator(`${rowOf(24)} .board-row-thumb`).count()).toBe(1);
    expect(await page.textContent(`${rowOf(25)} .board-row-counts`)).toBe("💬 4");
    expect(screen.errors).toEqual([]);
  });

  it("narrows to the uncategorised posts from the scope menu and opens the first of them", async () => {
    const { page } = await listPage("alice");
    await page.click(".board-category-chip.scope");
    await page.click(".board-scope-menu button:has-text('Uncategorized')");
    await waitForSeqs(page, [21, 16, 11, 5]);
    await page.waitForSelector(`${rowOf(21)}.active`);
    expect(callsOf("getBoardArticles").at(-1)).toMatchObject({ uncategorized: true });
    expect(callsOf("getBoardArticle").at(-1)).toEqual({ article_id: boardArticleId(21) });
    // A chosen category replaces the flag; dropping it goes back to uncategorised.
    await page.click(".board-category-chip:has-text('Events')");
    await waitForSeqs(page, [24, 23, 19, 15, 12, 8, 4]);
    expect(callsOf("getBoardArticles").at(-1)).not.toHaveProperty("uncategorized");
    await page.click(".board-category-chip.scope");
    await waitForSeqs(page, [21, 16, 11, 5]);
  });

  it("opens the first match of a search, and shows no posts in both columns without one", async () => {
    const { page } = await listPage("bob");
    await page.fill(".board-search", "spare");
    await waitForSeqs(page, [25, 10]);
    await page.waitForSelector(`${rowOf(25)}.active`);
    await page.fill(".board-search", "no such words anywhere");
    await page.waitForSelector(".board-empty:has-text('No posts yet')");
    await page.waitForSelector(".board-empty-detail:has-text('No posts yet')");
    expect(callsOf("getBoardArticles").at(-1)).toMatchObject({ search: "no such words anywhere" });
  });

  it("drops a page answer that arrives after a newer one", async () => {
    const { page } = await listPage("alice");
    standins.control.holdMethod("getBoardArticles", 1);
    await page.click(".board-category-chip:has-text('News')");
    await page.waitForFunction(() => document.querySelector(".board-loading") !== null);
    await page.click(".board-category-chip:has-text('Questions')");
    await waitForSeqs(page, [25, 22, 18, 14, 10, 6, 3]);
    expect(standins.control.releaseHeld("getBoardArticles")).toBe(1);
    // The held News answer arrives now; the list stays on Questions and is done loading.
    await page.waitForFunction(() => document.querySelector(".board-loading") === null);
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(resolve)));
    expect(await listedSeqs(page)).toEqual([25, 22, 18, 14, 10, 6, 3]);
  });
});

describe("frame and filters", () => {
  it("keeps a dragged list width for the next pane, and hints at chips hidden to the right", async () => {
    const { page } = await listPage("alice");
    expect(await page.locator(".board-filters-more").count()).toBe(0);
    const box = await page.locator(".board-resizer").boundingBox();
    if (box === null) throw new Error("no resizer");
    await page.mouse.move(box.x + 2, box.y + 200);
    await page.mouse.down();
    await page.mouse.move(box.x - 300, box.y + 200, { steps: 5 });
    await page.mouse.up();
    expect(await page.evaluate(() => localStorage.getItem("board_list_width"))).toBe("220");
    // The narrow strip cannot show every chip: the hint shows until it is scrolled to its end.
    await page.waitForSelector(".board-filters-more");
    await page.$eval(".board-filters", (strip) => strip.scrollTo({ left: strip.scrollWidth }));
    await page.waitForSelector(".board-filters-more", { state: "detached" });
    await page.reload();
    await page.waitForSelector(rowOf(25));
    expect(await page.$eval(".board-list-col", (column) => column.getBoundingClientRect().width)).toBe(220);
  });

  it("narrows to the user's own posts in the author filter, at once, and resets", async () => {
    const { page } = await listPage("bob");
    await page.click(".board-filter-btn");
    await page.waitForSelector(".board-filter-modal .board-filter-count");
    const rows = await page.$$eval(".board-filter-row", (nodes) => nodes.map((node) => node.textContent));
    expect(rows).toEqual(["My posts", "Alice8", "Carol9"]);
    await page.click(".board-filter-row:has-text('My posts') input");
    await waitForSeqs(page, [23, 20, 18, 15, 10, 8, 5, 3]);
    expect(callsOf("getBoardArticles").at(-1)).toMatchObject({ author_ids: [SEED.users.bob] });
    await page.click(".board-filter-modal button:has-text('OK')");
    expect(await page.locator(".board-filter-btn.active").count()).toBe(1);
    await page.click(".board-filter-btn");
    await page.click(".board-filter-modal button:has-text('Reset')");
    await waitForSeqs(page, range(25, 6));
    await page.keyboard.press("Escape");
    await page.waitForSelector(".board-filter-modal", { state: "detached" });
  });
});

describe("pushes", () => {
  it("lists another user's new post at once, and does not reload for the pane's own delete", async () => {
    const { page } = await listPage("alice");
    await longPress(page, 25);
    await page.click(".board-select-delete");
    await page.click(".prompt-modal-actions button.danger");
    await page.locator(rowOf(25)).waitFor({ state: "detached" });
    const loadsBefore = callsOf("getBoardArticles").length;
    const created = standins.control.rpcAs(SEED.users.bob, "createBoardArticle", {
      board_id: SEED.boards.general,
      title: "Fresh from Bob",
      content: "Hello",
    });
    expect(created).not.toHaveProperty("error");
    await page.waitForFunction(
      () => document.querySelector(".board-row .board-row-title-text")?.textContent === "Fresh from Bob",
    );
    expect(await page.textContent(".board-count")).toBe("25");
    // The own delete's push came before Bob's; only Bob's reloaded the list.
    expect(callsOf("getBoardArticles").length - loadsBefore).toBe(1);
  });
});

describe("selection", () => {
  it("lets a plain member select only their own posts and dims the others", async () => {
    const { page } = await listPage("bob");
    // A long press on Carol's #25 does nothing for Bob.
    const box = await page.locator(rowOf(25)).boundingBox();
    if (box === null) throw new Error("no row #25");
    await page.mouse.move(box.x + 20, box.y + 10);
    await page.mouse.down();
    await page.waitForTimeout(700);
    await page.mouse.up();
    expect(await page.locator(".board-selected-count").count()).toBe(0);

    await longPress(page, 23);
    expect(await page.textContent(".board-selected-count")).toBe("1 selected");
    expect(await page.locator(`${rowOf(23)}.checked`).count()).toBe(1);
    expect(await page.locator(`${rowOf(25)}.dimmed`).count()).toBe(1);
    expect(await page.locator(`${rowOf(23)}.dimmed`).count()).toBe(0);
    // Bob's #18 joins; Carol's #22 cannot.
    await page.click(rowOf(18));
    await page.click(rowOf(22));
    expect(await page.textContent(".board-selected-count")).toBe("2 selected");
    await page.keyboard.press("Escape");
    await page.waitForSelector(".board-create-btn");
    expect(await page.locator(".board-row.dimmed").count()).toBe(0);
  });

  it("moves the selection to a category in the order chosen and ends selection mode", async () => {
    const { page } = await listPage("alice");
    await longPress(page, 16);
    await page.click(rowOf(21));
    await page.click(".board-move-btn");
    await page.click(".board-move-list button:has-text('News')");
    await page.waitForSelector(".board-create-btn");
    expect(callsOf("updateBoardArticle")).toEqual([
      { article_id: boardArticleId(16), category_id: SEED.boards.categories.news },
      { article_id: boardArticleId(21), category_id: SEED.boards.categories.news },
    ]);
    await page.waitForSelector(`${rowOf(21)} .board-row-category:has-text('News')`);
  });

  it("takes the deleted posts out of the list when a later delete fails, keeping the rest selected", async () => {
    const { page, alerts } = await listPage("alice");
    await longPress(page, 25);
    await page.click(rowOf(24));
    await page.click(rowOf(23));
    // #24 goes elsewhere before the confirmation: its delete here will fail.
    expect(
      standins.control.rpcAs(SEED.users.alice, "deleteBoardArticle", { article_id: boardArticleId(24) }),
    ).not.toHaveProperty("error");
    // Its push from elsewhere reloads the list; the selection keeps it.
    await page.locator(rowOf(24)).waitFor({ state: "detached" });
    expect(await page.textContent(".board-selected-count")).toBe("3 selected");
    await page.click(".board-select-delete");
    expect(await page.textContent(".confirm-modal-message")).toBe("Delete 3 posts.\nThis cannot be undone.");
    await page.click(".prompt-modal-actions button.danger");
    await page.waitForFunction(() => document.querySelector(".board-selected-count")?.textContent === "2 selected");
    expect(alerts).toEqual(["Failed to delete."]);
    expect(callsOf("deleteBoardArticle").map((params) => params.article_id)).toEqual([
      boardArticleId(24),
      boardArticleId(25),
      boardArticleId(24),
    ]);
    await page.locator(rowOf(25)).waitFor({ state: "detached" });
    // #23 was never tried: still listed and selected.
    expect(await page.locator(`${rowOf(23)}.checked`).count()).toBe(1);
  });
});
