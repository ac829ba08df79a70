// The windowed list with rows of their own heights in Chromium: rows are
// placed by their measured heights, the rows in view stay still when rows
// are added above, and a jump lands on rows that had not been measured.
import type { Page } from "playwright-core";
import { afterAll, beforeEach, describe, expect, it } from "vitest";

import { useChromium } from "./harness/chromium";
import { openScreen, type OpenScreen } from "./harness/screen";

const browser = useChromium();

let screen: OpenScreen;
let page: Page;

beforeEach(async () => {
  await screen?.close();
  screen = await openScreen(browser(), "virtualList", { viewport: { width: 400, height: 400 } });
  page = screen.page;
  await page.waitForSelector(".test-row");
});
afterAll(() => screen.close());

interface Shown {
  id: number;
  top: number;
  bottom: number;
}

/** The rendered rows top to bottom, in px relative to the viewport's top. */
function shown(): Promise<Shown[]> {
  return page.evaluate(() => {
    const list = document.querySelector(".test-list");
    if (list === null) throw new Error("no list");
    const origin = list.getBoundingClientRect().top;
    return [...list.querySelectorAll<HTMLElement>(".virtual-list-row")]
      .map((row) => {
        const box = row.getBoundingClientRect();
        return {
          id: Number(row.querySelector<HTMLElement>(".test-row")?.dataset.id),
          top: box.top - origin,
          bottom: box.bottom - origin,
        };
      })
      .sort((a, b) => a.top - b.top);
  });
}

function frames(): Promise<unknown> {
  return page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
}

async function scrollTo(top: number): Promise<void> {
  await page.$eval(".test-list", (list, top) => (list.scrollTop = top), top);
  await frames();
}

function expectTouching(rows: Shown[]): void {
  for (let i = 1; i < rows.length; i++) expect(rows[i].top, `row ${rows[i].id}`).toBeCloseTo(rows[i - 1].bottom, 0);
}

describe("rows of their own heights", () => {
  it("places each rendered row right below the one before, at its measured height", async () => {
    expectTouching(await shown());
    await scrollTo(6000);
    const rows = await shown();
    expect(rows.length).toBeLessThan(50);
    expectTouching(rows);
  });

  it("keeps the rows in view still when rows are added above", async () => {
    await scrollTo(3000);
    const before = await shown();
    const inView = before.find((row) => row.top >= 0);
    if (inView === undefined) throw new Error("no row in view");
    await page.evaluate(() => window.__virtualList.prepend(30));
    await frames();
    const after = (await shown()).find((row) => row.id === inView.id);
    expect(after?.top).toBeCloseTo(inView.top, 0);
  });

  it("shows rows added above when the list is at its top", async () => {
    await page.evaluate(() => window.__virtualList.prepend(5));
    await frames();
    const rows = await shown();
    expect(rows[0]).toMatchObject({ id: -5, top: 0 });
  });

  it.each<[string, number, "start" | "end", (rows: Shown[]) => Shown | undefined, "top" | "bottom", number]>([
    ["row 400 at the top", 400, "start", (rows) => rows.find((row) => row.id === 400), "top", 0],
    ["row 250 at the bottom", 250, "end", (rows) => rows.find((row) => row.id === 250), "bottom", 400],
    ["an index past the end: the last row at the bottom", 9999, "start", (rows) => rows.at(-1), "bottom", 400],
  ])("jumps to %s, though its rows had only been estimated", async (_, index, align, pick, edge, at) => {
    await page.evaluate(([index, align]) => window.__virtualList.scrollToIndex(index, align), [index, align] as const);
    await frames();
    await frames();
    const rows = await shown();
    const row = pick(rows);
    expect(row, "the row is rendered").toBeDefined();
    expect(row?.[edge]).toBeCloseTo(at, 0);
    expectTouching(rows);
    if (index === 9999) expect(row?.id).toBe(499);
  });

  it("logged no errors", () => {
    expect(screen.errors).toEqual([]);
  });
});
