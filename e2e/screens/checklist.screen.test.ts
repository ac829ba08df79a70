// The checklist in Chromium: ticking the last item offers Complete to its
// creator, a completed list refuses ticks and offers Reopen; the editor
// takes a paste of several lines as rows, adds a row on Enter and moves a
// row dragged by its handle to where it is dropped.
import type { Page } from "playwright-core";
import { afterAll, beforeEach, describe, expect, it } from "vitest";

import { useChromium } from "./harness/chromium";
import { openScreen, type OpenScreen } from "./harness/screen";

const browser = useChromium();

let screen: OpenScreen;
let page: Page;

beforeEach(async () => {
  await screen?.close();
  screen = await openScreen(browser(), "checklist", { viewport: { width: 700, height: 900 } });
  page = screen.page;
  await page.waitForSelector(".checklist-bubble");
});
afterAll(() => screen.close());

const rowTexts = () =>
  page.$$eval(".checklist-edit-row .poll-create-input", (inputs) =>
    inputs.map((input) => (input as HTMLInputElement).value),
  );

/** Pastes `text` into the focused input the way the clipboard does. */
async function paste(text: string): Promise<void> {
  await page.evaluate((pasted) => {
    const data = new DataTransfer();
    data.setData("text/plain", pasted);
    document.activeElement?.dispatchEvent(
      new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }),
    );
  }, text);
}

describe("bubble", () => {
  it("offers Complete once every item is ticked, and a completed list takes no ticks until reopened", async () => {
    expect(await page.locator(".checklist-complete-btn").count()).toBe(0);
    expect(await page.textContent(".checklist-progress")).toBe("2 / 3");
    await page.click(".checklist-row >> text=Pizza for the helpers");
    expect(await page.textContent(".checklist-complete-btn")).toBe("✓ Complete");
    expect(await page.$$eval(".checklist-who", (names) => names.map((name) => name.textContent))).toEqual([
      "Me",
      "Bob",
      "Me",
    ]);
    await page.click(".checklist-complete-btn");
    expect(await page.textContent(".checklist-completed-badge")).toBe("Completed");
    expect(await page.getAttribute(".checklist-row:first-child", "title")).toBe("This checklist is completed");
    await page.click(".checklist-row:first-child");
    expect(await page.textContent(".checklist-progress")).toBe("3 / 3");
    await page.click(".checklist-complete-btn.secondary");
    await page.click(".checklist-row:first-child");
    expect(await page.textContent(".checklist-progress")).toBe("2 / 3");
    expect(await page.locator(".checklist-complete-btn").count()).toBe(0);
    expect(screen.errors).toEqual([]);
  });
});

describe("editor", () => {
  beforeEach(async () => {
    await page.click(".test-open-editor");
    await page.waitForSelector(".poll-create-modal");
  });

  it("makes rows of pasted lines, adds a row on Enter, and submits them", async () => {
    await page.fill(".checklist-title-input", "Shopping");
    await page.focus(".checklist-edit-row .poll-create-input");
    await paste("- milk\r\n2) bread\r\n[x] eggs\r\n\r\n   ");
    expect(await rowTexts()).toEqual(["milk", "bread", "eggs"]);
    await page.focus(".checklist-edit-row:last-child .poll-create-input");
    await page.keyboard.press("Enter");
    await page.keyboard.type("tea");
    expect(await rowTexts()).toEqual(["milk", "bread", "eggs", "tea"]);
    expect(await page.textContent(".checklist-count")).toBe("4 items");
    await page.click(".modal-footer .primary");
    expect(JSON.parse((await page.textContent(".test-submitted")) ?? "")).toEqual({
      title: "Shopping",
      items: ["milk", "bread", "eggs", "tea"].map((text) => ({ id: "", text })),
      anyoneCanEdit: false,
      completed: false,
    });
  });

  it("moves the first of four rows to third place when dropped on the upper half of the third", async () => {
    await page.focus(".checklist-edit-row .poll-create-input");
    await paste("one\ntwo\nthree\nfour");
    const handle = await page.locator(".checklist-edit-handle").first().boundingBox();
    const third = await page.locator(".checklist-edit-row").nth(2).boundingBox();
    if (handle === null || third === null) throw new Error("the rows are not laid out");
    const start = { x: handle.x + handle.width / 2, y: handle.y + handle.height / 2 };
    await page.mouse.move(start.x, start.y);
    await page.mouse.down();
    await page.mouse.move(start.x, start.y + 3);
    expect(await page.getAttribute(".checklist-edit-row:first-child", "style")).toBeNull();
    await page.mouse.move(start.x, third.y + third.height / 4, { steps: 5 });
    await page.mouse.up();
    expect(await rowTexts()).toEqual(["two", "three", "one", "four"]);
  });
});
