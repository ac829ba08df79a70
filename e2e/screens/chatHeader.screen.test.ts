// The conversation header in Chromium over an in-page server: the "more"
// menu of each kind of conversation, the notification switch and its
// rollback, the owner's leave, reporting the peer, and the non-contact banner (hidden when the
// workspace's member list is refused; its add button gone after a 403).
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { useChromium } from "./harness/chromium";
import type { FakeShell } from "./harness/fakeShell";
import { openScreen, type OpenScreen } from "./harness/screen";

const browser = useChromium();
const WORKSPACE = "44444444-4444-4444-8444-444444444444";

async function withScreen(query: Record<string, string>, run: (screen: OpenScreen) => Promise<void>): Promise<void> {
  const screen = await openScreen(browser(), "chatHeader", {
    query,
    shell: { answers: { "plugin:dialog|message": { value: null }, "plugin:dialog|ask": { value: true } } },
  });
  try {
    await screen.page.waitForSelector(".chat-header-name");
    await run(screen);
  } finally {
    await screen.close();
  }
}

function menuTexts(page: Page): Promise<string[]> {
  return page.$$eval(".header-menu-dropdown > *", (items) =>
    items.map((item) => (item.classList.contains("header-menu-divider") ? "-" : (item.textContent ?? ""))),
  );
}

function calls(page: Page, method: string): Promise<Record<string, unknown>[]> {
  return page.evaluate((method) => window.__header?.server.callsOf(method) ?? [], method);
}

async function shellCalls(shell: FakeShell | null, cmd: string): Promise<Record<string, unknown>[]> {
  const all = (await shell?.calls()) ?? [];
  return all.filter((call) => call.cmd === cmd).map((call) => call.args as Record<string, unknown>);
}

function headerButtons(page: Page): Promise<string[]> {
  return page.$$eval(".chat-header .chat-header-button", (buttons) =>
    buttons.map((button) => button.getAttribute("title") ?? ""),
  );
}

describe("the header's menu", () => {
  it.each([
    [
      "direct",
      ["Voice call", "Video call", "Board", "Search", "More"],
      [
        "🕐 Scheduled messages",
        "🔔 Notifications on",
        "👁 Typing indicator on",
        "🎨 Chat background",
        "-",
        "⚠️ Report",
        "✋ Block",
        "-",
        "🚪 Leave chat",
      ],
    ],
    ["bot", ["Search", "More"], ["🔔 Notifications on", "🎨 Chat background"]],
    [
      "group",
      ["Board", "Search", "More"],
      ["🕐 Scheduled messages", "🔔 Notifications on", "🎨 Chat background", "-", "🚪 Leave group"],
    ],
    ["public", ["Board", "Search", "More"], ["🔔 Notifications on", "🎨 Chat background", "-", "🚪 Leave group"]],
    ["self", ["Board", "Search", "More"], ["🕐 Scheduled messages", "🎨 Chat background"]],
  ])("of a %s conversation", async (kind, buttons, entries) => {
    await withScreen({ kind }, async ({ page }) => {
      expect(await headerButtons(page)).toEqual(buttons);
      await page.click(".chat-header-more");
      expect(await menuTexts(page)).toEqual(entries);
      // A press outside closes it.
      await page.mouse.click(300, 400);
      expect(await page.$(".header-menu-dropdown")).toBeNull();
    });
  });

  it("names the group with its member count and opens its info panel; the self channel's name is not clickable", async () => {
    await withScreen({ kind: "group" }, async ({ page }) => {
      expect(await page.textContent(".chat-header-status")).toBe("3 members");
      await page.click(".chat-header-name");
      await page.waitForSelector(".channel-info-member");
      const texts = (selector: string) => page.$$eval(selector, (items) => items.map((item) => item.textContent));
      expect(await texts(".channel-info-member-name")).toEqual(["Myself (Me)", "Bob", "Carol"]);
      expect(await texts(".channel-info-badge")).toEqual(["Owner"]);
      // The owner may change the roles of the others and remove them.
      expect(await page.locator(".channel-info-role").count()).toBe(2);
      expect(await page.locator(".channel-info-kick").count()).toBe(2);
    });
    await withScreen({ kind: "self" }, async ({ page }) => {
      expect(await page.$(".chat-header-identity.clickable")).toBeNull();
    });
  });

  it.each([
    ["answered", "", "🔕 Notifications off"],
    ["refused", "updateNotification", "🔔 Notifications on"],
  ])("switches notifications off at once and keeps the switch when %s", async (_name, refuse, after) => {
    await withScreen({ kind: "group", refuse }, async ({ page }) => {
      await page.click(".chat-header-more");
      await page.click('[data-action="notifications"]');
      expect(await page.$(".header-menu-dropdown")).toBeNull();
      await expect
        .poll(() => calls(page, "updateNotification"))
        .toEqual([{ channel_id: "c-group", notification: "none" }]);
      await page.click(".chat-header-more");
      await expect.poll(() => page.textContent('[data-action="notifications"]')).toBe(after);
    });
  });

  it("sends the owner of a group with members to the owner's choice, never straight out", async () => {
    await withScreen({ kind: "group" }, async ({ page, shell }) => {
      await page.click(".chat-header-more");
      await page.click('[data-action="leave"]');
      await page.waitForSelector(".owner-leave-options");
      expect(await page.textContent(".modal-header h3")).toBe("Leave group");
      await page.click(".owner-leave-transfer");
      const choices = await page.$$eval(".transfer-member", (items) => items.map((item) => item.textContent));
      expect(choices).toEqual(["Bob", "Carol"]);
      expect(await page.evaluate(() => window.__header?.left)).toEqual([]);
      expect(await shellCalls(shell, "plugin:dialog|ask")).toEqual([]);
    });
  });
});

describe("leaving as the last member", () => {
  it("of a group with boards needs the boards ticked off before the chat is deleted", async () => {
    await withScreen({ kind: "soleGroup", boards: "2,5" }, async ({ page }) => {
      await page.click(".chat-header-more");
      expect(await page.textContent('[data-action="leave"]')).toBe("🚪 Delete group");
      await page.click('[data-action="leave"]');
      await page.waitForSelector(".confirm-modal-check");
      expect(await page.textContent(".modal-header h3")).toBe("Delete this chat?");
      expect(await page.textContent(".confirm-modal-check")).toBe(
        "I understand that its boards (2) and posts (5) will also be permanently deleted",
      );
      const confirm = ".prompt-modal-actions button.danger";
      expect(await page.textContent(confirm)).toBe("Delete group");
      expect(await page.isDisabled(confirm)).toBe(true);
      await page.check(".confirm-modal-check input");
      await page.click(confirm);
      expect(await page.evaluate(() => window.__header?.left)).toEqual(["c-soleGroup"]);
    });
  });

  it("of a direct chat without boards is asked natively with the delete texts", async () => {
    await withScreen({ kind: "soleDirect" }, async ({ page, shell }) => {
      await page.click(".chat-header-more");
      await page.click('[data-action="leave"]');
      await expect.poll(() => page.evaluate(() => window.__header?.left)).toEqual(["c-soleDirect"]);
      expect(await shellCalls(shell, "plugin:dialog|ask")).toEqual([
        {
          message: "You're the only member left. Leaving deletes this chat and its messages for good.",
          title: "Delete this chat?",
          kind: "warning",
          okLabel: "Delete chat",
          cancelLabel: "Cancel",
        },
      ]);
      expect(await page.$(".confirm-modal-check")).toBeNull();
    });
  });
});

describe("renaming a group from the info panel", () => {
  it("sends an empty name (the members then name it) and nothing for the same name", async () => {
    await withScreen({ kind: "group" }, async ({ page }) => {
      await page.click(".chat-header-name");
      const rename = async (name: string) => {
        await page.click(".channel-info-rename");
        await page.fill(".prompt-modal-input", name);
        await page.click(".prompt-modal-actions button.primary");
      };
      await page.click(".channel-info-rename");
      expect(await page.getAttribute(".prompt-modal-input", "placeholder")).toBe("Bob, Carol");
      await page.click(".prompt-modal-actions button.cancel");
      await rename("  Team ");
      await rename("");
      await expect.poll(() => calls(page, "updateChannel")).toEqual([{ channel_id: "c-group", name: "" }]);
    });
  });
});

describe("reporting the peer from the menu", () => {
  it("sends the chosen reason's label with the typed detail and shows the submitted view", async () => {
    await withScreen({ kind: "direct" }, async ({ page }) => {
      await page.click(".chat-header-more");
      await page.click('.header-menu-dropdown > :text("Report")');
      await page.waitForSelector(".report-modal");
      await page.check('.report-modal input[value="harassment"]');
      await page.fill(".report-modal textarea", "keeps writing at night");
      await page.click('.report-modal button:text("Submit report")');
      await page.waitForSelector('.report-modal h3:text("Report submitted")');
      expect(await calls(page, "reportContent")).toEqual([
        { target_type: "user", target_id: "u-bob", reason: "Abuse or harassment", detail: "keeps writing at night" },
      ]);
      await page.click('.report-modal button:text("OK")');
      await page.waitForSelector(".report-modal", { state: "detached" });
    });
  });
});

describe("the non-contact banner", () => {
  it("offers adding a stranger and, after a 403, no longer offers it in this conversation", async () => {
    await withScreen({ kind: "direct", refuse: "addFriend" }, async ({ page, shell }) => {
      await page.waitForSelector(".non-friend-banner");
      expect(await page.textContent(".non-friend-banner-text")).toBe(
        "This user is not in your contacts. You can add, block, or report them.",
      );
      await page.click(".banner-add");
      await page.waitForSelector(".banner-add", { state: "detached" });
      expect(await page.$(".banner-block")).not.toBeNull();
      expect(await calls(page, "addFriend")).toEqual([{ user_id: "u-bob" }]);
      await expect
        .poll(async () => (await shellCalls(shell, "plugin:dialog|message")).map((args) => args.message))
        .toEqual(["addFriend is not allowed"]);
    });
  });

  it("is hidden when the workspace's member list is refused", async () => {
    const query = { kind: "direct", tenant: WORKSPACE, refuse: "getTenantMembers", hold: "getTenantMembers" };
    await withScreen(query, async ({ page }) => {
      // Asked of the current workspace (twice under React's strict mode, whose first check is dropped).
      await expect.poll(async () => (await calls(page, "getTenantMembers")).at(-1)).toEqual({ tenant_id: WORKSPACE });
      const checked = page.waitForEvent("console", (message) => message.text().includes("contact check failed"));
      await page.evaluate(() => window.__header?.server.release("getTenantMembers"));
      await checked;
      expect(await page.$(".non-friend-banner")).toBeNull();
    });
  });
});
