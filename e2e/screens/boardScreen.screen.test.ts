// The board screen in Chromium against the stand-ins, as the seed's users
// see the team channel's boards: the board shown again on reopening, what a
// plain member may not do, the pane following the category manager and the
// picker, the typed-name delete of a board with posts, the
// server's own text for a refused category delete, and reordering
// categories by drag and by key, with a failed reorder undone.
import type { Page } from "playwright-core";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { SEED, startStandins, type Standins } from "../../standin/index.ts";
import { openBoardScreen, type BoardChannel, type BoardUser } from "./harness/boardScreen";
import { useChromium } from "./harness/chromium";
import type { OpenScreen } from "./harness/screen";

const browser = useChromium();
let standins: Standins;
const open: OpenScreen[] = [];

// Every case changes boards: each starts from the seed.
beforeEach(async () => {
  standins = await startStandins();
});

afterEach(async () => {
  for (const screen of open.splice(0)) await screen.close();
  await standins.stop();
});

interface BoardPage {
  page: Page;
  screen: OpenScreen;
  /** Alert texts, in order; every alert is accepted. */
  alerts: string[];
}

async function boardPage(user: BoardUser, channel: BoardChannel = "teamGeneral"): Promise<BoardPage> {
  const screen = await openBoardScreen(browser(), standins, { user, channel });
  open.push(screen);
  const alerts: string[] = [];
  screen.page.on("dialog", (dialog) => {
    alerts.push(dialog.message());
    void dialog.accept();
  });
  return { page: screen.page, screen, alerts };
}

function texts(page: Page, selector: string): Promise<string[]> {
  return page.$$eval(selector, (nodes) => nodes.map((node) => node.textContent ?? ""));
}

async function waitForTexts(page: Page, selector: string, expected: string[]): Promise<void> {
  await page.waitForFunction(
    ([selector, expected]) =>
      JSON.stringify([...document.querySelectorAll(selector)].map((node) => node.textContent)) ===
      JSON.stringify(expected),
    [selector, expected] as const,
  );
}

/** The parameters of every call of `method` so far. */
function callsOf(method: string): unknown[] {
  return standins.control
    .readLog()
    .filter((entry) => entry.kind === "rpc" && entry.name === method)
    .map((entry) => entry.detail?.params);
}

async function openManageItem(page: Page, label: string): Promise<void> {
  await page.click(".board-screen-manage-btn");
  await page.click(`.board-screen-manage-item:has-text("${label}")`);
  await page.waitForSelector(".board-category-modal");
}

const CATEGORY_NAMES = ".board-category-row .board-category-name";

async function openCategoryManager(page: Page): Promise<void> {
  await openManageItem(page, "Manage categories");
  await waitForTexts(page, CATEGORY_NAMES, ["News", "Questions", "Events"]);
}

async function addCategory(page: Page, name: string, expected: string[]): Promise<void> {
  await page.click(".board-category-add");
  await page.fill(".prompt-modal-input", name);
  await page.press(".prompt-modal-input", "Enter");
  await waitForTexts(page, CATEGORY_NAMES, expected);
}

/** Presses on a category's name and moves the pointer to `toY` in steps, then releases. */
async function dragCategory(page: Page, name: string, toY: (rowTops: number[]) => number): Promise<void> {
  const rows = page.locator(".board-category-row");
  const tops = await rows.evaluateAll((nodes) => nodes.map((node) => node.getBoundingClientRect().top));
  const box = await page.locator(`.board-category-name:text-is("${name}")`).boundingBox();
  if (box === null) throw new Error(`no category ${name}`);
  const x = box.x + 20;
  await page.mouse.move(x, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(x, toY(tops), { steps: 8 });
  await page.mouse.up();
}

describe("board screen", () => {
  it("opens for two users at once, each signed in as themselves", async () => {
    const alice = await boardPage("alice");
    const bob = await boardPage("bob");
    for (const { page } of [alice, bob]) {
      await page.waitForSelector(".board-screen-title:has-text('General')");
      expect(await texts(page, ".board-screen-channel-name")).toEqual(["General"]);
    }
    // Alice owns the channel; Bob is a plain member.
    expect(await alice.page.locator(".board-screen-manage-btn").count()).toBe(1);
    expect(await bob.page.locator(".board-screen-manage-btn").count()).toBe(0);
    await bob.page.click(".board-screen-title");
    expect(await texts(bob.page, ".board-screen-picker-item")).toEqual(["General ✓", "Notices"]);
    await alice.page.click(".board-screen-title");
    expect(await texts(alice.page, ".board-screen-picker-item")).toEqual(["General ✓", "Notices", "➕ Add board"]);
    // A press outside the picker closes it.
    await alice.page.mouse.click(600, 400);
    await alice.page.waitForSelector(".board-screen-picker", { state: "detached" });
    await alice.page.click(".board-screen-close");
    await alice.page.waitForFunction(() => window.__screen.log.includes("close"));
    expect(alice.screen.errors).toEqual([]);
    expect(bob.screen.errors).toEqual([]);
  });

  it("the pane shows the category manager's changes once it closes, and another board's posts once chosen", async () => {
    const { page, screen } = await boardPage("alice");
    const chips = ".board-category-chip:not(.scope)";
    await waitForTexts(page, chips, ["News", "Questions", "Events"]);
    await page.waitForSelector(".board-row");
    await openCategoryManager(page);
    await addCategory(page, "Trips", ["News", "Questions", "Events", "Trips"]);
    // While the manager is open the pane keeps what it had.
    expect(await texts(page, chips)).toEqual(["News", "Questions", "Events"]);
    await page.keyboard.press("Escape");
    await page.waitForSelector(".board-category-modal", { state: "detached" });
    await waitForTexts(page, chips, ["News", "Questions", "Events", "Trips"]);

    await page.click(".board-screen-title");
    await page.click(".board-screen-picker-item:has-text('Notices')");
    await page.waitForSelector(".board-screen-picker", { state: "detached" });
    await page.waitForFunction(() => document.querySelector(".board-row") === null);
    await page.waitForSelector(".board-empty");
    expect(await page.locator(chips).count()).toBe(0);
    expect(screen.errors).toEqual([]);
  });

  it("shows the board chosen last time again, and the default once that board is deleted", async () => {
    const { page, screen } = await boardPage("alice");
    await page.click(".board-screen-title");
    await page.click(".board-screen-picker-item:has-text('Notices')");
    await page.waitForSelector(".board-screen-title:has-text('Notices')");
    await page.reload();
    await page.waitForFunction(() => window.__screen.log.includes("ready"));
    await page.waitForSelector(".board-screen-title:has-text('Notices')");

    // Deleted elsewhere: the default board is shown instead.
    const other = await boardPage("alice");
    await openManageItem(other.page, "Manage boards");
    await other.page.click(".board-manage-row:has-text('Notices') .board-category-delete");
    // A board without posts needs no typing.
    await other.page.waitForSelector(".confirm-modal-message");
    expect(await other.page.locator(".confirm-modal-message ~ .prompt-modal-input").count()).toBe(0);
    await other.page.click(".prompt-modal-actions button.danger");
    await waitForTexts(other.page, ".board-manage-row .board-category-name", ["General"]);
    await page.reload();
    await page.waitForFunction(() => window.__screen.log.includes("ready"));
    await page.waitForSelector(".board-screen-title:has-text('General')");
    expect(screen.errors).toEqual([]);
  });

  it("a member of a channel without boards is told so and offered nothing; a manager adds the first", async () => {
    const bob = await boardPage("bob", "aliceBob");
    await bob.page.waitForSelector(".board-empty-state");
    expect(await texts(bob.page, ".board-empty-state-desc")).toEqual(["No one has created a board in this chat yet."]);
    expect(
      await bob.page.locator(".board-empty-state-add, .board-screen-manage-btn, .board-screen-title").count(),
    ).toBe(0);

    const alice = await boardPage("alice", "aliceBob");
    await alice.page.waitForSelector(".board-empty-state-add");
    await alice.page.click(".board-empty-state-add");
    await alice.page.waitForSelector(".board-category-modal .board-category-empty:text-is('No boards yet')");
    await alice.page.click(".board-category-add");
    await alice.page.fill(".prompt-modal-input", "  Plans  ");
    await alice.page.press(".prompt-modal-input", "Enter");
    await waitForTexts(alice.page, ".board-manage-row .board-category-name", ["Plans"]);
    // The screen reloaded its boards behind the manager and shows the new one.
    await alice.page.waitForSelector(".board-screen-title:has-text('Plans')");
    expect(callsOf("createBoard")).toEqual([{ channel_id: SEED.channels.aliceBob, name: "Plans" }]);
    expect(alice.screen.errors).toEqual([]);
    expect(bob.screen.errors).toEqual([]);
  });

  it("deletes a board with posts only once its exact name is typed", async () => {
    const { page, screen } = await boardPage("alice");
    await openManageItem(page, "Manage boards");
    await waitForTexts(page, ".board-manage-row .board-manage-count", ["25", "0"]);
    await page.click(".board-manage-row:has-text('General') .board-category-delete");
    const confirm = page.locator(".prompt-modal-actions button.danger");
    const field = page.locator(".confirm-modal-message ~ .prompt-modal-input");
    expect(await field.getAttribute("placeholder")).toBe('Type "General" to confirm');
    for (const [typed, enabled] of [
      ["", false],
      ["general", false],
      ["Genera", false],
      ["General ", true],
      [" General", true],
    ] as const) {
      await field.fill(typed);
      expect(await confirm.isEnabled(), `typed "${typed}"`).toBe(enabled);
    }
    await confirm.click();
    await waitForTexts(page, ".board-manage-row .board-category-name", ["Notices"]);
    expect(callsOf("deleteBoard")).toEqual([{ board_id: SEED.boards.general }]);
    await page.waitForSelector(".board-screen-title:has-text('Notices')");
    expect(screen.errors).toEqual([]);
  });

  it("a refused category delete shows the server's own text, a refused name the general one", async () => {
    const { page, alerts, screen } = await boardPage("alice");
    await openCategoryManager(page);
    await page.click(".board-category-row:has-text('News') .board-category-delete");
    expect(await texts(page, ".confirm-modal-message")).toEqual(['Delete the category "News"?']);
    await page.click(".prompt-modal-actions button.danger");
    await page.waitForFunction(() => document.querySelector(".confirm-modal-message") === null);
    await expect.poll(() => alerts).toHaveLength(1);
    expect(alerts[0]).toMatch(/^This category still holds \d+ posts\. Move or delete them first\.$/);
    await waitForTexts(page, CATEGORY_NAMES, ["News", "Questions", "Events"]);

    // A name the board has already: the general text, and the prompt stays for another try.
    await page.click(".board-category-add");
    await page.fill(".prompt-modal-input", "news");
    await page.press(".prompt-modal-input", "Enter");
    await expect.poll(() => alerts.length).toBe(2);
    expect(alerts[1]).toBe("The operation failed (the name may already exist).");
    expect(await page.inputValue(".prompt-modal-input")).toBe("news");
    expect(screen.errors).toEqual([
      expect.stringContaining("deleteBoardCategory failed"),
      expect.stringContaining("category submit failed"),
    ]);
  });

  it("dragging the third of five categories to the top sends the whole new order; a failed reorder is undone", async () => {
    const { page, alerts, screen } = await boardPage("alice");
    await openCategoryManager(page);
    await addCategory(page, "Trips", ["News", "Questions", "Events", "Trips"]);
    await addCategory(page, "Meals", ["News", "Questions", "Events", "Trips", "Meals"]);

    await dragCategory(page, "Events", (tops) => (tops[0] ?? 0) + 4);
    await waitForTexts(page, CATEGORY_NAMES, ["Events", "News", "Questions", "Trips", "Meals"]);
    const sent = callsOf("reorderBoardCategories") as { board_id: string; orders: { sort_order: number }[] }[];
    expect(sent).toHaveLength(1);
    expect(sent[0]?.board_id).toBe(SEED.boards.general);
    expect(sent[0]?.orders.map((order) => order.sort_order)).toEqual([0, 1, 2, 3, 4]);
    expect((sent[0]?.orders[0] as { category_id?: string }).category_id).toBe(SEED.boards.categories.events);
    // The drag's release is no click on the name.
    expect(await page.locator(".prompt-modal-input").count()).toBe(0);

    standins.control.setMethodRule("reorderBoardCategories", { error: { code: 500, message: "disk full" }, times: 1 });
    await dragCategory(page, "Meals", (tops) => (tops[1] ?? 0) + 4);
    await expect.poll(() => alerts).toEqual(["Couldn't change the order. Please try again."]);
    await waitForTexts(page, CATEGORY_NAMES, ["Events", "News", "Questions", "Trips", "Meals"]);
    expect(screen.errors).toEqual([expect.stringContaining("reorderBoardCategories failed")]);
  });

  it("a press that moves less than 5 px renames; the handle's arrow keys move a category", async () => {
    const { page, screen } = await boardPage("alice");
    await openCategoryManager(page);
    const box = await page.locator(".board-category-name:text-is('Questions')").boundingBox();
    if (box === null) throw new Error("no Questions row");
    await page.mouse.move(box.x + 20, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + 20, box.y + box.height / 2 + 4, { steps: 4 });
    await page.mouse.up();
    await page.waitForSelector(".modal-header h3:text-is('Rename category')");
    expect(await page.inputValue(".prompt-modal-input")).toBe("Questions");
    await page.fill(".prompt-modal-input", "Asks");
    await page.press(".prompt-modal-input", "Enter");
    await waitForTexts(page, CATEGORY_NAMES, ["News", "Asks", "Events"]);
    expect(callsOf("reorderBoardCategories")).toEqual([]);

    await page.focus(".board-category-row:has-text('News') .board-category-drag");
    await page.keyboard.press("ArrowDown");
    await waitForTexts(page, CATEGORY_NAMES, ["Asks", "News", "Events"]);
    // The handle keeps the focus, so a second press moves the same category on.
    await page.keyboard.press("ArrowDown");
    await waitForTexts(page, CATEGORY_NAMES, ["Asks", "Events", "News"]);
    // At the end of the list the key moves nothing and sends nothing.
    await page.keyboard.press("ArrowDown");
    expect(callsOf("reorderBoardCategories")).toHaveLength(2);
    expect(await page.locator(".board-category-modal").count()).toBe(1);
    expect(screen.errors).toEqual([]);
  });
});
