// The composer in Chromium over a server whose first send fails: Enter
// sends, the field waits while the send runs, the failed text is retried
// once under its own client message id and is then listed once. The Enter
// that confirms an input method's composition is the method's; drafts stay
// with their channel.
import type { CDPSession, Page } from "playwright-core";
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
      // The field has the focus back once the send has ended.
      await page.waitForFunction(() => document.activeElement?.classList.contains("chat-textarea") === true);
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
      expect(await page.$(".input-expand-btn")).toBeNull();
      await page.keyboard.press("Shift+Enter");
      await page.keyboard.type("second");
      expect(await page.inputValue(field)).toBe("first\nsecond");
      expect(await page.evaluate(() => window.__screen.results.clientMsgIds ?? [])).toEqual([]);
      expect(await page.$eval(field, (el) => el.getBoundingClientRect().height)).toBeGreaterThan(oneLine);
      // From the second line on, the large editor is offered beside the field.
      expect(await page.getAttribute(".input-expand-btn", "title")).toBe("Expand editor (Ctrl+E)");
      await page.waitForFunction((h) => (window.__screen.results.composerHeight as number) > h, before);

      for (let i = 0; i < 10; i++) await page.keyboard.press("Shift+Enter");
      expect(await page.$eval(field, (el) => el.getBoundingClientRect().height)).toBe(98);
      expect(await page.$eval(field, (el) => getComputedStyle(el).overflowY)).toBe("auto");

      await page.click(".chat-input-row .attach-button");
      expect(await page.$$eval(".attach-menu button", (items) => items.map((b) => b.textContent))).toEqual([
        "Photo",
        "File",
        "Poll",
        "Checklist",
      ]);
      await page.click(".attach-menu button:first-child");
      expect(await page.evaluate(() => window.__screen.log)).toEqual(["pick photo"]);
      expect(await page.$(".attach-menu")).toBeNull();
      expect(screen.errors).toEqual([]);
    } finally {
      await screen.close();
    }
  });
  // The two orders engines deliver a composition's confirming Enter in: within
  // the composition (Chromium) or just after its end, marked by key code 229 only (WebKit).
  const enterWhileComposing = async (cdp: CDPSession) => {
    await cdp.send("Input.imeSetComposition", { text: "한", selectionStart: 1, selectionEnd: 1 });
    await cdp.send("Input.dispatchKeyEvent", {
      type: "rawKeyDown",
      key: "Enter",
      code: "Enter",
      windowsVirtualKeyCode: 229,
    });
    await cdp.send("Input.insertText", { text: "한" });
    await cdp.send("Input.dispatchKeyEvent", { type: "keyUp", key: "Enter", code: "Enter", windowsVirtualKeyCode: 13 });
  };
  const enterAfterComposing = async (cdp: CDPSession) => {
    await cdp.send("Input.imeSetComposition", { text: "한", selectionStart: 1, selectionEnd: 1 });
    await cdp.send("Input.insertText", { text: "한" });
    await cdp.send("Input.dispatchKeyEvent", {
      type: "rawKeyDown",
      key: "Enter",
      code: "Enter",
      windowsVirtualKeyCode: 229,
    });
    await cdp.send("Input.dispatchKeyEvent", { type: "keyUp", key: "Enter", code: "Enter", windowsVirtualKeyCode: 13 });
  };

  it.each([
    ["within the composition", enterWhileComposing],
    ["right after its end", enterAfterComposing],
  ])("the Enter confirming a composition %s sends nothing; the next Enter sends", async (_name, compose) => {
    const screen = await openScreen(browser(), "composer");
    const { page } = screen;
    try {
      const field = "textarea.chat-textarea";
      await page.click(field);
      await page.keyboard.type("안녕 ");
      const cdp = await page.context().newCDPSession(page);
      await compose(cdp);
      expect(await page.inputValue(field)).toBe("안녕 한");
      expect(await page.evaluate(() => window.__screen.results.clientMsgIds ?? [])).toEqual([]);

      await page.keyboard.press("Enter");
      await page.waitForFunction(
        () => ((window.__screen.results.clientMsgIds as string[] | undefined) ?? []).length === 1,
      );
      expect(await page.inputValue(field)).toBe("");
      expect(screen.errors.filter((line) => !line.includes("[Send] text send failed"))).toEqual([]);
    } finally {
      await screen.close();
    }
  });

  it("a draft stays with its channel across switches", async () => {
    const screen = await openScreen(browser(), "composer");
    const { page } = screen;
    try {
      const field = "textarea.chat-textarea";
      await page.fill(field, "hi");
      await page.click("#open-c-2");
      expect(await page.inputValue(field)).toBe("");
      await page.fill(field, "for the other one");
      await page.click("#open-c-1");
      expect(await page.inputValue(field)).toBe("hi");
      await page.click("#open-c-2");
      expect(await page.inputValue(field)).toBe("for the other one");
      expect(await page.evaluate(() => window.__screen.results.clientMsgIds ?? [])).toEqual([]);
      expect(screen.errors).toEqual([]);
    } finally {
      await screen.close();
    }
  });
  it("the reply preview adds to the composer's published height, and its × takes it away", async () => {
    const screen = await openScreen(browser(), "composer", { query: { reply: "1" } });
    const { page } = screen;
    try {
      await page.waitForSelector(".input-reply-preview");
      expect(await page.textContent(".input-reply-sender")).toBe("Ann");
      const height = () => page.evaluate(() => window.__screen.results.composerHeight as number);
      const rowHeight = await page.$eval(".chat-input-row", (row) => row.getBoundingClientRect().height);
      const withPreview = await height();
      expect(withPreview).toBeGreaterThan(rowHeight + 30);
      // The list's end space follows, so the last message stays above the composer.
      expect(await page.$eval(".chat-area", (area) => getComputedStyle(area).getPropertyValue("--input-area-h"))).toBe(
        `${withPreview}px`,
      );
      await page.click(".input-reply-close");
      await page.waitForFunction((before) => (window.__screen.results.composerHeight as number) < before, withPreview);
      expect(await page.$(".input-reply-preview")).toBeNull();
      expect(screen.errors).toEqual([]);
    } finally {
      await screen.close();
    }
  });
});
