// The profile panel over the conversation in Chromium, on the header's
// screen: the direct peer's (calls and the conversation's media) and a group
// member's opened from the info panel (neither). Blocking a member closes
// only that profile: the conversation and its info panel stay.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { useChromium } from "./harness/chromium";
import { openScreen, type OpenScreen } from "./harness/screen";

const browser = useChromium();

async function withScreen(kind: string, run: (screen: OpenScreen) => Promise<void>): Promise<void> {
  const screen = await openScreen(browser(), "chatHeader", { query: { kind } });
  try {
    await screen.page.waitForSelector(".chat-header-name");
    await run(screen);
    expect(screen.errors).toEqual([]);
  } finally {
    await screen.close();
  }
}

/** The profile panel's content (the side panel holding a profile body). */
function shownProfile(page: Page) {
  return page.evaluate(() => {
    const body = document.querySelector(".side-panel .user-profile-body");
    if (body === null) return null;
    return {
      name: body.querySelector(".user-profile-name")?.textContent ?? null,
      actions: [...body.querySelectorAll(".user-profile-action-label")].map((label) => label.textContent),
      media: body.querySelector(".user-profile-media") !== null,
    };
  });
}

describe("the profile panel over the conversation", () => {
  it("shows the direct peer with calls and the media section, and closes with Escape", async () => {
    await withScreen("direct", async ({ page }) => {
      await page.click(".chat-header-identity.clickable");
      await page.waitForSelector(".side-panel .user-profile-body");
      expect(await shownProfile(page)).toEqual({ name: "Bob", actions: ["Call", "Video"], media: true });
      await page.keyboard.press("Escape");
      await page.waitForSelector(".side-panel", { state: "detached" });
    });
  });

  it("shows a group member without calls or media; blocking them closes only their profile", async () => {
    await withScreen("group", async ({ page }) => {
      await page.click(".chat-header-name");
      await page.click('.channel-info-member[data-user-id="u-bob"]');
      await page.waitForSelector(".side-panel .user-profile-body");
      expect(await shownProfile(page)).toEqual({ name: "Bob", actions: [], media: false });
      await page.click(".side-panel-menu-button");
      await page.click(".side-panel-menu-item.danger");
      await page.click(".prompt-modal-actions .danger");
      await page.waitForSelector(".user-profile-body", { state: "detached" });
      expect(await page.evaluate(() => window.__header?.server.callsOf("blockUser"))).toEqual([{ user_id: "u-bob" }]);
      expect(await page.$(".channel-info-member")).not.toBeNull();
      expect(await page.$(".chat-header")).not.toBeNull();
    });
  });
});
