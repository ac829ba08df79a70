// Selection mode and the channel search in Chromium, over an in-page
// server: dragging over rows selects them (Ctrl deselects, Shift extends
// from the last anchor), a pointer held near the list's top scrolls it and
// selects what comes into view, delete asks for the selection, Escape
// closes that request and then leaves the mode; Ctrl+F from the
// composer opens the search, whose chosen result is jumped to.
import type { Page } from "playwright-core";
import { afterAll, describe, expect, it } from "vitest";

import { useChromium } from "./harness/chromium";
import { openScreen, type OpenScreen } from "./harness/screen";

const browser = useChromium();

let screen: OpenScreen | undefined;
let page: Page;

async function open(): Promise<void> {
  await screen?.close();
  screen = await openScreen(browser(), "selection", { viewport: { width: 500, height: 1000 } });
  page = screen.page;
  await page.waitForSelector("#msg-m00300");
  await expect
    .poll(() => page.$eval(".chat-messages", (l) => l.scrollHeight - l.scrollTop - l.clientHeight))
    .toBeLessThanOrEqual(1);
}
afterAll(() => screen?.close());

const selected = () => page.evaluate(() => window.__selection?.selected() ?? []);

/** The rows wholly inside the list and above what is laid over its end, top to bottom: id and centre. */
function visibleRows(): Promise<{ id: string; x: number; y: number }[]> {
  return page.$eval(".chat-messages", (list) => {
    const top = list.getBoundingClientRect().top;
    // In selection mode the selection bar takes the composer's place over the list's end.
    const bar = document.querySelector(".select-mode-bar");
    const bottom = (bar ?? list).getBoundingClientRect()[bar === null ? "bottom" : "top"];
    return [...list.querySelectorAll<HTMLElement>(".message-row.selectable")]
      .map((row) => ({ id: row.id.replace(/^msg-/, ""), box: row.getBoundingClientRect() }))
      .filter(({ box }) => box.top >= top && box.bottom <= bottom)
      .sort((a, b) => a.box.top - b.box.top)
      .map(({ id, box }) => ({ id, x: box.left + box.width / 2, y: box.top + box.height / 2 }));
  });
}

async function drag(from: { x: number; y: number }, to: { x: number; y: number }, modifier?: string) {
  if (modifier !== undefined) await page.keyboard.down(modifier);
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps: 8 });
  await page.mouse.up();
  if (modifier !== undefined) await page.keyboard.up(modifier);
}

const number = (id: string) => Number(id.slice(1));
/** The ids from message a to message b. */
const idsBetween = (a: number, b: number) =>
  Array.from({ length: b - a + 1 }, (_, i) => `m${String(a + i).padStart(5, "0")}`);

describe("selection mode", () => {
  it("drags select, Ctrl-drags deselect, a Shift-click extends; delete asks, Escape closes the request, then the mode", async () => {
    await open();
    await page.evaluate(() => window.__selection?.view.update({ selectionMode: true }));
    await page.waitForSelector(".select-mode-bar");
    expect(await page.isDisabled(".select-mode-delete")).toBe(true);
    const rows = await visibleRows();
    expect(rows.length).toBeGreaterThanOrEqual(9);
    const row = (n: number) => rows[n - 1];

    // From the third row to the seventh: exactly those five.
    await drag(row(3), row(7));
    expect(await selected()).toEqual([3, 4, 5, 6, 7].map((n) => row(n).id));
    expect(await page.textContent(".select-mode-count")).toBe("5 selected");
    expect(await page.locator(".message-row.selected").count()).toBe(5);

    await drag(row(4), row(5), "Control");
    expect(await selected()).toEqual([3, 6, 7].map((n) => row(n).id));

    // The last press was on the fourth row: a Shift-click on the ninth adds four to nine.
    await page.keyboard.down("Shift");
    await page.mouse.click(row(9).x, row(9).y);
    await page.keyboard.up("Shift");
    expect(await selected()).toEqual([3, 4, 5, 6, 7, 8, 9].map((n) => row(n).id));
    expect(await page.isDisabled(".select-mode-delete")).toBe(false);

    // Delete asks through the view's delete request, in display order.
    await page.click(".select-mode-delete");
    const request = await page.evaluate(() => window.__selection?.view.get().deleteRequest);
    expect(request).toEqual({ msgIds: [3, 4, 5, 6, 7, 8, 9].map((n) => row(n).id), hasMine: true, hasOther: true });

    // Escape closes the request first, then leaves selection mode.
    await page.keyboard.press("Escape");
    expect(await page.evaluate(() => window.__selection?.view.get().deleteRequest)).toBeNull();
    expect(await page.locator(".select-mode-bar").count()).toBe(1);
    await page.keyboard.press("Escape");
    await page.waitForSelector(".select-mode-bar", { state: "detached" });
    expect(await selected()).toEqual([]);
    expect(await page.locator(".message-row.selectable").count()).toBe(0);
    expect(screen?.errors).toEqual([]);
  });

  it("a pointer held near the top scrolls the list and selects the rows that come into view", async () => {
    await open();
    await page.evaluate(() => window.__selection?.view.update({ selectionMode: true }));
    await page.waitForSelector(".message-row.selectable");
    const rows = await visibleRows();
    const pressed = rows.at(-2)!;
    const firstInView = number(rows[0].id);
    const list = (await page.locator(".chat-messages").boundingBox())!;
    const lowestSelected = async () => number((await selected())[0] ?? pressed.id);

    await page.mouse.move(pressed.x, pressed.y);
    await page.mouse.down();
    await page.mouse.move(pressed.x, list.y + 10, { steps: 6 });
    // Far beyond the rows in view at the press, older pages loading on the way.
    await expect.poll(lowestSelected, { timeout: 15_000 }).toBeLessThan(firstInView - 60);
    // Into the middle: the scrolling stops there.
    await page.mouse.move(pressed.x, list.y + list.height / 2, { steps: 4 });
    const stopped = (await visibleRows())[0].id;
    await page.waitForTimeout(300);
    expect((await visibleRows())[0].id).toBe(stopped);
    await page.mouse.up();

    const chosen = await selected();
    // One unbroken range from the row under the pointer to the pressed one.
    expect(chosen).toEqual(idsBetween(number(chosen[0]), number(pressed.id)));
    expect(chosen.length).toBeGreaterThan(60);
    expect(screen?.errors).toEqual([]);
  });
});

describe("channel search", () => {
  it("Ctrl+F from the composer opens the search; the chosen result is jumped to", async () => {
    await open();
    await page.click("textarea.chat-textarea");
    await page.keyboard.type("draft");
    await page.keyboard.press("Control+f");
    await page.waitForSelector(".chat-search-bar");
    await page.waitForFunction(() => document.activeElement?.classList.contains("chat-search-input") === true);
    expect(await page.inputValue("textarea.chat-textarea")).toBe("draft");
    expect(await page.getAttribute(".chat-search-input", "placeholder")).toBe("Search messages...");

    // Typing does not search.
    await page.keyboard.type("text 12");
    expect(await page.evaluate(() => window.__selection?.server.callsOf("searchMessages") ?? [])).toEqual([]);
    await page.keyboard.press("Enter");
    await page.waitForSelector(".chat-search-result-item");
    expect(await page.evaluate(() => window.__selection?.server.callsOf("searchMessages") ?? [])).toEqual([
      { channel_id: "c-select", q: "text 12", limit: 50 },
    ]);
    // Oldest first: message 12, then 120 to 129.
    const texts = await page.$$eval(".chat-search-result-text", (items) => items.map((i) => i.textContent ?? ""));
    expect(texts).toHaveLength(11);
    expect(texts[0]).toBe("text 12");
    expect(texts[1].startsWith("text 120")).toBe(true);
    expect(texts.every((text) => [...text].length <= 80)).toBe(true);
    expect(await page.locator(".chat-search-result-sender").first().textContent()).toBe("Bob");

    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowDown");
    expect(await page.textContent(".chat-search-result-item.active .chat-search-result-text")).toMatch(/^text 120/);
    await page.keyboard.press("Enter");
    await page.waitForSelector(".chat-search-bar", { state: "detached" });
    await page.waitForSelector("#msg-m00120.highlight-jump");

    // Open again: empty; Escape in its field closes it.
    await page.keyboard.press("Control+f");
    await page.waitForFunction(() => document.activeElement?.classList.contains("chat-search-input") === true);
    expect(await page.inputValue(".chat-search-input")).toBe("");
    expect(await page.locator(".chat-search-result-item").count()).toBe(0);
    await page.keyboard.press("Escape");
    await page.waitForSelector(".chat-search-bar", { state: "detached" });
    expect(screen?.errors).toEqual([]);
  });
});
