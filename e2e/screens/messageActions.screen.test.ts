// The message actions in Chromium over an in-page server: the context
// menu's in-place edit (the bubble widens, Escape cancels, Enter saves and
// the update push brings the text) and the pinned bar walking through two
// pinned messages.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { useChromium } from "./harness/chromium";
import { openScreen } from "./harness/screen";

const browser = useChromium();

const OWN = "#msg-m00029";

function calls(page: Page, method: string): Promise<Record<string, unknown>[]> {
  return page.evaluate((name) => window.__chat?.server.callsOf(name) ?? [], method);
}

async function openMenu(page: Page, row: string): Promise<void> {
  await page.waitForSelector(`${row} .message`);
  await page.click(`${row} .message`, { button: "right" });
  await page.waitForSelector(".context-menu");
}

describe("message actions", () => {
  it("edits an own message in place: Escape cancels, Enter saves the trimmed text", async () => {
    const screen = await openScreen(browser(), "messageActions");
    const { page } = screen;
    try {
      await openMenu(page, OWN);
      const labels = await page.$$eval(".context-menu-item", (items) => items.map((item) => item.textContent));
      expect(labels).toEqual(["Reply", "Copy", "Forward", "Pin", "Star", "Edit", "Delete", "Select"]);
      const width = await page.$eval(`${OWN} .message`, (bubble) => bubble.getBoundingClientRect().width);
      await page.click('.context-menu-item[data-action="edit"]');
      expect(await page.$(".context-menu")).toBeNull();

      const field = `${OWN} textarea.message-edit-input`;
      await page.waitForSelector(field);
      expect(await page.evaluate(() => document.activeElement?.classList.contains("message-edit-input"))).toBe(true);
      expect(await page.inputValue(field)).toBe("text 29");
      expect(
        await page.$eval(field, (el) => {
          const area = el as HTMLTextAreaElement;
          return [area.selectionStart, area.selectionEnd];
        }),
      ).toEqual([7, 7]);
      const editedWidth = await page.$eval(`${OWN} .message`, (bubble) => bubble.getBoundingClientRect().width);
      expect(editedWidth).toBeCloseTo(width + 36, 0);

      // A second line brings the expand button; Escape leaves without a call.
      expect(await page.$(`${OWN} .input-expand-btn.overlay`)).toBeNull();
      await page.keyboard.press("Shift+Enter");
      await page.waitForSelector(`${OWN} .input-expand-btn.overlay`);
      await page.keyboard.press("Escape");
      await page.waitForSelector(field, { state: "detached" });
      expect(await page.textContent(`${OWN} .message-text`)).toBe("text 29");

      await openMenu(page, OWN);
      await page.click('.context-menu-item[data-action="edit"]');
      await page.waitForSelector(field);
      await page.keyboard.type(" and more  ");
      await page.keyboard.press("Enter");
      await page.waitForSelector(field, { state: "detached" });
      await page.waitForFunction(
        (row) => document.querySelector(`${row} .message-text`)?.textContent === "text 29 and more",
        OWN,
      );
      expect(await calls(page, "updateMessage")).toEqual([{ message_id: "m00029", content: "text 29 and more" }]);
      expect(await page.textContent(`${OWN} .message-edited`)).toBe("edited");
      expect(screen.errors).toEqual([]);
    } finally {
      await screen.close();
    }
  });

  it("walks the pinned bar: 1/2, a click jumps to the first and shows 2/2, the next to the second and 1/2", async () => {
    const screen = await openScreen(browser(), "messageActions");
    const { page } = screen;
    const bar = async () => ({
      text: await page.textContent(".pinned-bar-text"),
      count: await page.textContent(".pinned-bar-count"),
    });
    try {
      await page.waitForSelector(".pinned-bar-count");
      expect(await bar()).toEqual({ text: "text 3", count: "1/2" });
      await page.click(".pinned-bar");
      await page.waitForSelector("#msg-m00003.highlight-jump");
      expect(await bar()).toEqual({ text: "text 8", count: "2/2" });
      await page.click(".pinned-bar");
      await page.waitForSelector("#msg-m00008.highlight-jump");
      expect(await bar()).toEqual({ text: "text 3", count: "1/2" });

      // The close button unpins the shown one and does not jump.
      await page.click(".pinned-bar-close");
      await page.waitForFunction(() => document.querySelector(".pinned-bar-count") === null);
      expect(await page.textContent(".pinned-bar-text")).toBe("text 8");
      expect(await calls(page, "unpinMessage")).toEqual([{ message_id: "m00003" }]);

      // The menu pins again; the check mark follows the list.
      await openMenu(page, "#msg-m00008");
      expect(await page.textContent('.context-menu-item[data-action="pin"]')).toBe("Pin✓");
      // A resize of the window closes the menu, as any click does.
      await page.setViewportSize({ width: 990, height: 700 });
      await page.waitForSelector(".context-menu", { state: "detached" });
      await openMenu(page, "#msg-m00011");
      await page.click('.context-menu-item[data-action="pin"]');
      await page.waitForSelector(".pinned-bar-count");
      // The newest pin leads the server's list.
      expect(await bar()).toEqual({ text: "text 11", count: "1/2" });
      expect(screen.errors).toEqual([]);
    } finally {
      await screen.close();
    }
  });

  it("deletes for everyone only the user's own, hides another's, and blocks a sender after the question", async () => {
    const screen = await openScreen(browser(), "messageActions");
    const { page } = screen;
    const popupButtons = () =>
      page.$$eval(".delete-confirm-popup button", (buttons) => buttons.map((button) => button.textContent));
    try {
      await openMenu(page, "#msg-m00030");
      await page.click('.context-menu-item[data-action="delete"]');
      expect(await page.textContent(".delete-confirm-title")).toBe("Delete message");
      expect(await popupButtons()).toEqual(["Delete for me only", "Cancel"]);
      await page.click(".delete-confirm-btn:not(.cancel):not(.danger)");
      await page.waitForSelector("#msg-m00030", { state: "detached" });
      expect(await page.$(".delete-confirm-overlay")).toBeNull();

      await openMenu(page, OWN);
      await page.click('.context-menu-item[data-action="delete"]');
      expect(await popupButtons()).toEqual(["Delete for everyone", "Delete for me only", "Cancel"]);
      await page.click(".delete-confirm-btn.danger");
      await page.waitForSelector(OWN, { state: "detached" });
      expect(await calls(page, "hideMessage")).toEqual([{ message_id: "m00030" }]);
      expect(await calls(page, "deleteMessage")).toEqual([{ message_id: "m00029" }]);

      await page.evaluate(() =>
        window.addEventListener("halvoren:contactsChanged", () => window.__screen.log.push("contactsChanged")),
      );
      await openMenu(page, "#msg-m00026");
      await page.click('.context-menu-item[data-action="block"]');
      await page.click(".prompt-modal-actions button.danger");
      await page.waitForFunction(() => window.__screen.log.includes("contactsChanged"));
      expect(await calls(page, "blockUser")).toEqual([{ user_id: "u-bob" }]);
      expect(screen.errors).toEqual([]);
    } finally {
      await screen.close();
    }
  });
});
