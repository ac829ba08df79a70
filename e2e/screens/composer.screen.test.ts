// The composer in Chromium over a server whose first send fails: Enter
// sends, the field waits while the send runs, the failed text is retried
// once under its own client message id and is then listed once.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { useChromium } from "./harness/chromium";
import { openScreen } from "./harness/screen";

const browser = useChromium();

const rowsWith = (page: Page, text: string) =>
  page.$$eval(
    ".message-row",
    (rows, wanted) => rows.filter((row) => row.textContent?.includes(wanted)).map((row) => row.id),
    text,
  );

describe("composer", () => {
  it.each([
    ["the answer", {}],
    ["the pushed message before the answer", { echo: "first" }],
  ])("a failed text retried once is stored once, settled by %s", async (_name, query) => {
    const screen = await openScreen(browser(), "composer", { query });
    const { page } = screen;
    try {
      await page.fill("textarea.chat-textarea", "Lunch at noon?");
      await page.keyboard.press("Enter");
      // While the send runs, the field and its buttons wait.
      expect(await page.isDisabled("textarea.chat-textarea")).toBe(true);
      expect(await page.textContent(".send-button")).toBe("...");
      expect(await page.inputValue("textarea.chat-textarea")).toBe("");

      await page.waitForSelector(".message-failed");
      expect(await page.isDisabled("textarea.chat-textarea")).toBe(false);
      await page.click(".message-failed");
      await page.waitForSelector("#msg-srv-1");
      await page.waitForFunction(() => window.__screen.log.includes("sent srv-1"));

      expect(await rowsWith(page, "Lunch at noon?")).toEqual(["msg-srv-1"]);
      expect(await page.$(".message-failed")).toBeNull();
      const ids = await page.evaluate(() => window.__screen.results.clientMsgIds as string[]);
      expect(ids).toHaveLength(2);
      expect(ids[1]).toBe(ids[0]);
      expect(await page.evaluate(() => window.__screen.log)).toEqual(["sent srv-1"]);
      expect(screen.errors.filter((line) => !line.includes("[Send] text send failed"))).toEqual([]);
    } finally {
      await screen.close();
    }
  });

  it("Shift+Enter breaks the line and the field grows; the attach menu hands on Photo", async () => {
    const screen = await openScreen(browser(), "composer");
    const { page } = screen;
    try {
      const field = "textarea.chat-textarea";
      // Laid over the list's end, at the bottom of the view.
      const boxes = await page.evaluate(() =>
        [".chat-messages", ".chat-input-area"].map((selector) => {
          const box = document.querySelector(selector)?.getBoundingClientRect();
          return { top: box?.top, bottom: box?.bottom };
        }),
      );
      expect(boxes[1]?.bottom).toBe(700);
      expect(boxes[0]?.bottom).toBe(700);
      const before = await page.evaluate(() => window.__screen.results.composerHeight as number);
      const oneLine = await page.$eval(field, (el) => el.getBoundingClientRect().height);
      await page.click(field);
      await page.keyboard.type("first");
      await page.keyboard.press("Shift+Enter");
      await page.keyboard.type("second");
      expect(await page.inputValue(field)).toBe("first\nsecond");
      expect(await page.evaluate(() => window.__screen.results.clientMsgIds ?? [])).toEqual([]);
      expect(await page.$eval(field, (el) => el.getBoundingClientRect().height)).toBeGreaterThan(oneLine);
      await page.waitForFunction((h) => (window.__screen.results.composerHeight as number) > h, before);

      for (let i = 0; i < 10; i++) await page.keyboard.press("Shift+Enter");
      expect(await page.$eval(field, (el) => el.getBoundingClientRect().height)).toBe(98);

      await page.click(".chat-input-row .attach-button");
      expect(await page.$$eval(".attach-menu button", (items) => items.map((b) => b.textContent))).toEqual([
        "Photo",
        "File",
      ]);
      await page.click(".attach-menu button:first-child");
      expect(await page.evaluate(() => window.__screen.log)).toEqual(["pick photo"]);
      expect(await page.$(".attach-menu")).toBeNull();
      expect(screen.errors).toEqual([]);
    } finally {
      await screen.close();
    }
  });
});
