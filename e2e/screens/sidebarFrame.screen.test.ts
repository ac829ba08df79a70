// The sidebar's frame in Chromium: the space drawer over the whole window,
// switching space through it (the tab bar and the space button follow, a
// tab the new space lacks falls back to chats), its manage button, the
// search box emptied by a new tab or space, and the chats tab's compose
// menu closing on an outside mouse-down.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { useChromium } from "./harness/chromium";
import { DEFAULT_VIEWPORT, openScreen, type OpenScreen } from "./harness/screen";

const browser = useChromium();
const NORTHWIND = "11111111-1111-4111-8111-111111111111";
const PERSONAL = "00000000-0000-0000-0000-000000000001";

async function withScreen(run: (screen: OpenScreen) => Promise<void>): Promise<void> {
  const screen = await openScreen(browser(), "sidebarFrame");
  try {
    await screen.page.waitForSelector(".sidebar-tabs");
    await run(screen);
    expect(screen.errors).toEqual([]);
  } finally {
    await screen.close();
  }
}

function log(page: Page): Promise<string[]> {
  return page.evaluate(() => window.__screen.log);
}

function texts(page: Page, selector: string): Promise<string[]> {
  return page.$$eval(selector, (nodes) => nodes.map((node) => (node.textContent ?? "").replace(/\s+/g, " ").trim()));
}

function tabBar(page: Page): Promise<string[]> {
  return page.$$eval(".sidebar-tab", (tabs) =>
    tabs.map((tab) => `${tab.getAttribute("aria-label") ?? ""}${tab.classList.contains("active") ? "*" : ""}`),
  );
}

async function chooseSpace(page: Page, id: string): Promise<void> {
  await page.click(".workspace-header-btn");
  await page.click(`.workspace-drawer-item[data-tenant-id="${id}"]`);
  await page.waitForSelector(".workspace-drawer-overlay", { state: "detached" });
}

describe("space drawer", () => {
  it("covers the whole window with the panel sliding in, and switches to Northwind", async () => {
    await withScreen(async ({ page }) => {
      expect(await page.$(".workspace-unread-dot")).not.toBeNull();
      await page.click(".workspace-header-btn");
      const overlay = await page.locator(".workspace-drawer-overlay").boundingBox();
      expect(overlay).toEqual({ x: 0, y: 0, ...DEFAULT_VIEWPORT });
      const panel = page.locator(".workspace-drawer");
      await expect.poll(async () => (await panel.boundingBox())?.x).toBe(0);
      expect((await panel.boundingBox())?.width).toBe(260);
      expect(await panel.evaluate((node) => getComputedStyle(node).animationName)).toBe("slideInLeft");
      expect(await texts(page, ".workspace-avatar")).toEqual(["a", "N", "L"]);
      expect(await texts(page, ".workspace-drawer-item-type")).toEqual([
        "Personal",
        "northwind · My team",
        "lunch · Bob",
      ]);
      expect(await texts(page, ".workspace-unread-badge")).toEqual(["99+"]);

      await page.click(`.workspace-drawer-item[data-tenant-id="${NORTHWIND}"]`);
      expect(await panel.evaluate((node) => getComputedStyle(node).animationName)).toBe("slideOutLeft");
      await page.waitForSelector(".workspace-drawer-overlay", { state: "detached" });
      expect(await log(page)).toEqual([`switch:${NORTHWIND}`]);
      expect(await page.textContent(".workspace-header-title")).toBe("Northwind");
      expect(await page.textContent(".workspace-avatar-small.business")).toBe("N");
      // Northwind's own unread messages do not mark the button.
      expect(await page.$(".workspace-unread-dot")).toBeNull();
      expect(await tabBar(page)).toEqual(["Teammates", "Calls", "Chat*", "Team chats", "Settings"]);
    });
  });

  it("lands on chats when the new space lacks the tab, and closes untouched on the dimmed area", async () => {
    await withScreen(async ({ page }) => {
      await chooseSpace(page, NORTHWIND);
      await page.click('.sidebar-tab[data-tab="public"]');
      expect(await page.textContent(".sidebar-tab-title")).toBe("Team chats");
      await chooseSpace(page, PERSONAL);
      expect(await tabBar(page)).toEqual(["Contacts", "Calls", "Chat*", "Open Chat", "Settings"]);
      expect(await page.textContent(".sidebar-tab-title")).toBe("Chat");

      await page.click(".workspace-header-btn");
      await page.mouse.click(600, 300);
      await page.waitForSelector(".workspace-drawer-overlay", { state: "detached" });
      expect(await log(page)).toEqual([`switch:${NORTHWIND}`, "tab:public", `switch:${PERSONAL}`, "tab:chats"]);
    });
  });

  it("opens the workspace settings from Manage teams", async () => {
    await withScreen(async ({ page }) => {
      await page.click(".workspace-header-btn");
      await page.click(".workspace-drawer-manage");
      await page.waitForSelector(".workspace-drawer-overlay", { state: "detached" });
      expect(await log(page)).toEqual(["tab:settings", "category:workspace"]);
      expect(await texts(page, ".settings-menu-item.active")).toEqual(["Teams"]);
    });
  });
});

describe("search box", () => {
  it("starts empty on every tab and space it moves to", async () => {
    await withScreen(async ({ page }) => {
      const box = ".sidebar-search input";
      await page.fill(box, "hello");
      await page.click('.sidebar-tab[data-tab="contacts"]');
      expect(await page.inputValue(box)).toBe("");
      await page.fill(box, "bob");
      await chooseSpace(page, NORTHWIND);
      expect(await page.inputValue(box)).toBe("");
      await page.fill(box, "carol");
      await page.click('.sidebar-tab[data-tab="chats"]');
      expect(await page.inputValue(box)).toBe("");
    });
  });
});

describe("compose menu", () => {
  it("hangs below the pencil inside the sidebar, closes on an outside mouse-down and after a choice", async () => {
    await withScreen(async ({ page }) => {
      await page.click('.sidebar-header-btn[title="New chat"]');
      const pencil = await page.locator(".sidebar-compose .sidebar-header-btn").boundingBox();
      const menu = await page.locator(".sidebar-compose-menu").boundingBox();
      if (pencil === null || menu === null) throw new Error("the compose menu is not laid out");
      expect(menu.width).toBe(200);
      expect(menu.y).toBeGreaterThanOrEqual(pencil.y + pencil.height);
      expect(menu.x).toBeGreaterThanOrEqual(0);
      expect(menu.x + menu.width).toBeLessThanOrEqual(320);
      expect(await texts(page, ".sidebar-compose-menu button")).toEqual(["1:1 chat", "Group chat", "Video meeting"]);

      await page.mouse.click(160, 400);
      expect(await page.$(".sidebar-compose-menu")).toBeNull();
      await page.click('.sidebar-header-btn[title="New chat"]');
      await page.click(".sidebar-compose-menu button.accent");
      expect(await page.$(".sidebar-compose-menu")).toBeNull();
      expect(await log(page)).toEqual(["create:meeting"]);
    });
  });
});
