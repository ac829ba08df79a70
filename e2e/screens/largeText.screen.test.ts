// The largest text size with German texts: every settings entry stays whole
// (the menu scrolls instead of squeezing its blocks), and the poll footer
// wraps between its parts rather than inside a word.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { useChromium } from "./harness/chromium";
import { openScreen, type OpenScreen } from "./harness/screen";

const browser = useChromium();
let screen: OpenScreen;
let page: Page;

beforeAll(async () => {
  screen = await openScreen(browser(), "largeText", { viewport: { width: 800, height: 700 } });
  page = screen.page;
  await page.waitForSelector(".poll-footer");
});
afterAll(() => screen.close());

/** Each text under the selector, with the number of lines it takes. */
function lineCounts(selector: string): Promise<[string, number][]> {
  return page.$$eval(selector, (elements) =>
    elements.map((element): [string, number] => {
      const range = document.createRange();
      range.selectNodeContents(element);
      const tops = new Set([...range.getClientRects()].map((rect) => Math.round(rect.top)));
      return [element.textContent ?? "", tops.size];
    }),
  );
}

describe("the largest text size in German", () => {
  it("shows every settings entry whole, down to signing out, by scrolling the menu", async () => {
    const blocks = await page.$$eval(".settings-menu", (menus) =>
      menus.map((menu) => ({ shown: menu.clientHeight, needed: menu.scrollHeight })),
    );
    for (const block of blocks) expect(block.shown).toBe(block.needed);
    const entries = await page.$$eval(".settings-menu-item span", (spans) => spans.map((span) => span.textContent));
    expect(entries).toEqual(expect.arrayContaining(["Konto", "Abmelden"]));
    const scrolls = await page.$eval(".settings-content", (content) => content.scrollHeight > content.clientHeight);
    expect(scrolls).toBe(true);
  });

  it("keeps each part of the poll footer on one line", async () => {
    const parts = await lineCounts(".poll-footer .poll-voter-count, .poll-footer button");
    expect(parts.map(([text]) => text)).toEqual(["2 Teilnehmer", "Stimme ändern", "Beenden"]);
    for (const [text, lines] of parts) expect(lines, text).toBe(1);
  });
});
