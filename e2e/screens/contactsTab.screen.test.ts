// The contacts tab in Chromium over an in-page server: the own row, the
// count and the rows of each space, the search order, who may be removed,
// the lookup by username sent once the typing rests, Escape closing only
// the topmost dialog, and a space switch never showing the earlier space's
// people.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { useChromium } from "./harness/chromium";
import { openScreen, type OpenScreen } from "./harness/screen";

const browser = useChromium();
/** The screen's workspace, where the user is an admin. */
const NORTHWIND = "66666666-6666-4666-8666-666666666666";

async function withScreen(query: Record<string, string>, run: (screen: OpenScreen) => Promise<void>): Promise<void> {
  const screen = await openScreen(browser(), "contactsTab", { query });
  try {
    await screen.page.waitForSelector(".contacts-tab");
    await run(screen);
    expect(screen.errors).toEqual([]);
  } finally {
    await screen.close();
  }
}

function log(page: Page): Promise<string[]> {
  return page.evaluate(() => window.__screen.log);
}

function callsOf(page: Page, method: string): Promise<Record<string, unknown>[]> {
  return page.evaluate((method) => window.__contacts?.server.callsOf(method) ?? [], method);
}

function texts(page: Page, selector: string): Promise<string[]> {
  return page.$$eval(selector, (nodes) => nodes.map((node) => (node.textContent ?? "").replace(/\s+/g, " ").trim()));
}

const rowNames = (page: Page) => texts(page, ".contacts-list .contact-item .channel-name");

function switchSpace(page: Page, space: string): Promise<void> {
  return page.evaluate((space) => window.__contacts?.switchSpace(space), space);
}

describe("contact rows", () => {
  it("shows the own row, the count and the friends, and searches them with numbers in order", async () => {
    await withScreen({}, async ({ page }) => {
      await page.waitForSelector(".contacts-list .contact-item");
      expect(await texts(page, ".contact-own-row .channel-name, .contact-own-row .contact-me-badge")).toEqual([
        "Me",
        "Me",
      ]);
      expect(await texts(page, ".contact-own-row .channel-preview")).toEqual(["Working from home"]);
      expect(await texts(page, ".contacts-section-header")).toEqual(["Contacts 5"]);
      expect(await rowNames(page)).toEqual(["Bob", "user10", "user2", "user1", "Unknown"]);
      // The record without a name shows a question mark for its picture.
      expect(await texts(page, '[data-user-id="u-bare"] .channel-avatar')).toEqual(["?"]);

      await page.fill(".sidebar-search input", "user");
      await page.waitForFunction(() => document.querySelector(".contact-own-row") === null);
      await page.waitForFunction(() => document.querySelectorAll(".contacts-list .contact-item").length === 3);
      expect(await rowNames(page)).toEqual(["user1", "user2", "user10"]);
      expect(await page.$(".contacts-section-header")).toBeNull();

      await page.fill(".sidebar-search input", "nobody");
      await page.waitForSelector(".tab-placeholder");
      expect(await texts(page, ".tab-placeholder")).toEqual(["No results"]);
    });
  });

  it("shows teammates with the admin mark and offers removal only where the admin may remove", async () => {
    await withScreen({}, async ({ page }) => {
      await page.waitForSelector(".contacts-list .contact-item");
      await switchSpace(page, NORTHWIND);
      await page.waitForFunction(() => document.querySelector('[data-user-id="u-olga"]') !== null);
      expect(await page.getAttribute(".sidebar-search input", "placeholder")).toBe("Search teammates");
      expect(await texts(page, ".contacts-section-header")).toEqual(["Teammates 3"]);
      expect(await rowNames(page)).toEqual(["Olga", "Ann", "Ted"]);
      expect(await texts(page, ".contacts-list .channel-info-role-badge")).toEqual(["Admin", "Admin"]);
      expect(await page.$$('[data-user-id="u-ted"] .channel-info-role-badge')).toHaveLength(0);
      const removable = await page.$$eval(".contacts-list .contact-item", (rows) =>
        rows
          .filter((row) => row.querySelector(".contact-remove") !== null)
          .map((row) => row.getAttribute("data-user-id")),
      );
      expect(removable).toEqual(["u-ann", "u-ted"]);
      expect(await page.$(".contact-own-row .contact-remove")).toBeNull();
    });
  });

  it("asks before removing, without opening the person, and drops the row once removed", async () => {
    await withScreen({}, async ({ page }) => {
      await page.hover('[data-user-id="u-bob"]');
      await page.click('[data-user-id="u-bob"] .contact-remove');
      await page.waitForSelector(".confirm-modal-message");
      expect(await texts(page, ".confirm-modal-message")).toEqual(["Remove Bob from your contacts?"]);
      expect(await log(page)).toEqual([]);
      await page.click(".prompt-modal-actions button.danger");
      await page.waitForFunction(() => document.querySelector('[data-user-id="u-bob"]') === null);
      expect(await callsOf(page, "removeFriend")).toEqual([{ user_id: "u-bob" }]);
      await page.click('[data-user-id="u-user2"]');
      await page.click(".contact-own-row");
      expect(await log(page)).toEqual(["contact:u-user2", "profile"]);
      expect(await page.getAttribute('[data-user-id="u-user2"]', "class")).toContain("active");
    });
  });
});

describe("a space switch", () => {
  it("never shows the personal friends once the user is in the workspace", async () => {
    await withScreen({ hold: "getFriends" }, async ({ page }) => {
      await page.waitForSelector(".contacts-tab .loading-text");
      await switchSpace(page, NORTHWIND);
      await page.waitForFunction(() => document.querySelector('[data-user-id="u-olga"]') !== null);
      await page.evaluate(() => window.__contacts?.server.release("getFriends"));
      await page.waitForFunction(() => window.__contacts?.server.calls.some((call) => call.method === "getFriends"));
      // A turn for the late answer to land, if it were going to.
      await page.waitForTimeout(100);
      expect(await rowNames(page)).toEqual(["Olga", "Ann", "Ted"]);
      expect(await page.$(".contacts-tab .loading-text")).toBeNull();
    });
  });
});

describe("the add-contact dialog", () => {
  it("looks a username up once the typing rests, without the user themself", async () => {
    await withScreen({}, async ({ page }) => {
      await page.click(".open-add-contact");
      await page.waitForSelector(".add-contact-dialog .modal-input:focus");
      await page.keyboard.type("dave", { delay: 60 });
      expect(await texts(page, ".add-contact-results")).toEqual(["Searching..."]);
      await page.waitForSelector(".invite-row");
      expect(await callsOf(page, "findUserByUsername")).toEqual([{ username: "dave" }]);
      expect(await texts(page, ".invite-row-nickname, .invite-row-username, .invite-row .invite-btn")).toEqual([
        "Dave",
        "@dave",
        "Add",
      ]);

      await page.click(".invite-row .invite-btn");
      await page.waitForSelector(".invite-row .friend-badge");
      expect(await texts(page, ".invite-row .friend-badge")).toEqual(["Contacts"]);
      expect(await callsOf(page, "addFriend")).toEqual([{ user_id: "u-dave" }]);
      expect(await log(page)).toEqual(["added"]);

      await page.fill(".add-contact-dialog .modal-input", "");
      expect(await page.$(".invite-row")).toBeNull();

      await page.fill(".add-contact-dialog .modal-input", "bob");
      await page.waitForSelector(".invite-row .friend-badge");
      await page.fill(".add-contact-dialog .modal-input", "me_id");
      await page.waitForFunction(() =>
        document.querySelector(".add-contact-results")?.textContent?.includes("No results"),
      );
      expect(await page.$(".invite-row")).toBeNull();
    });
  });

  it("closes only the reset confirmation on Escape, then the dialog", async () => {
    await withScreen({}, async ({ page }) => {
      await page.click(".open-add-contact");
      await page.waitForSelector(".add-contact-dialog");
      await page.click(".add-contact-regen");
      await page.waitForSelector(".confirm-modal-message");
      await page.keyboard.press("Escape");
      await page.waitForFunction(() => document.querySelector(".confirm-modal-message") === null);
      expect(await page.$(".add-contact-dialog")).not.toBeNull();
      await page.keyboard.press("Escape");
      await page.waitForFunction(() => document.querySelector(".add-contact-dialog") === null);
      expect(await callsOf(page, "createInviteLink")).toEqual([]);
    });
  });

  it("resets the link behind the confirmation and says so under the button", async () => {
    await withScreen({}, async ({ page }) => {
      await page.click(".open-add-contact");
      await page.click(".add-contact-regen");
      await page.click(".prompt-modal-actions button.danger");
      await page.waitForSelector(".add-contact-invite-desc.notice");
      expect(await callsOf(page, "createInviteLink")).toEqual([{ type: "friend", regenerate: true }]);
      expect(await page.$(".confirm-modal-message")).toBeNull();
    });
  });
});
