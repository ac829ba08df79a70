// The workspace category in Chromium against the stand-ins: an admin removes
// a teammate after confirming, and the owner deletes the workspace only with
// its exact name, landing in the personal space.
import type { Page } from "playwright-core";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { PERSONAL_TENANT_ID } from "../../standin/records.ts";
import { SEED, startStandins, type Standins } from "../../standin/index.ts";
import { accessTokenFor } from "../../standin/testing/session.ts";
import { useChromium } from "./harness/chromium";
import { openScreen, type OpenScreen } from "./harness/screen";

const browser = useChromium();
let standins: Standins;
const open: OpenScreen[] = [];

beforeEach(async () => {
  standins = await startStandins();
});

afterEach(async () => {
  for (const screen of open.splice(0)) await screen.close();
  await standins.stop();
});

async function workspacePage(user: "alice" | "bob" | "carol"): Promise<Page> {
  const screen = await openScreen(browser(), "workspaceSettings", {
    shell: false,
    query: {
      ws: standins.urls.ws,
      storage: standins.urls.storage,
      token: await accessTokenFor(standins, SEED.users[user]),
      tenant: SEED.tenant,
    },
  });
  open.push(screen);
  await screen.page.waitForFunction(() => window.__screen.log.includes("ready"));
  return screen.page;
}

function memberNames(page: Page): Promise<string[]> {
  return page.$$eval(".ws-member-name", (nodes) => nodes.map((node) => node.textContent ?? ""));
}

describe("workspace settings", () => {
  it("removes a teammate only after the confirmation", async () => {
    const page = await workspacePage("bob");
    await page.click(".settings-workspace-row");
    await page.waitForFunction(() => document.querySelectorAll(".ws-member-row").length === 3);
    const carolRow = page.locator(".ws-member-row", { hasText: "Carol" });
    await carolRow.locator(".ws-member-remove").click();
    await page.keyboard.press("Escape");
    expect(await page.locator(".confirm-modal-message").count()).toBe(0);
    expect(await page.locator(".ws-members-list").count()).toBe(1);

    await carolRow.locator(".ws-member-remove").click();
    await page.click(".prompt-modal-actions .danger");
    await page.waitForFunction(() => document.querySelectorAll(".ws-member-row").length === 2);

    // Reopened, the list comes from the server again.
    await page.click(".modal-close");
    await page.click(".settings-workspace-row");
    await page.waitForFunction(() => document.querySelectorAll(".ws-member-row").length === 2);
    expect((await memberNames(page)).some((name) => name.startsWith("Carol"))).toBe(false);
  });

  it("replaces a taken id by a suggestion and switches to the created workspace", async () => {
    const page = await workspacePage("carol");
    await page.click(".settings-workspace-create");
    await page.fill(".ws-name-input", "North Wind Two");
    await page.fill(".ws-slug-input", "North Wind");
    expect(await page.inputValue(".ws-slug-input")).toBe("northwind");
    await page.waitForSelector(".ws-slug-taken .ws-slug-chip");
    expect(await page.locator(".ws-create-submit").isDisabled()).toBe(true);
    const chip = page.locator(".ws-slug-chip").first();
    const suggestion = (await chip.textContent()) ?? "";
    await chip.click();
    expect(await page.inputValue(".ws-slug-input")).toBe(suggestion);
    await page.waitForSelector(".ws-slug-available");
    await page.click(".ws-create-submit");
    await page.waitForFunction(() => document.querySelectorAll(".settings-workspace-row").length === 2);
    await page.waitForFunction(() => window.__screen.log.some((event) => event.startsWith("switch:")));
    const created = await page.locator(".settings-workspace-row.active .settings-workspace-name").textContent();
    expect(created).toBe("North Wind Two✓");
    expect(await page.locator(".modal-overlay").count()).toBe(0);
  });

  it("deletes the workspace only with its exact name and lands in the personal space", async () => {
    const page = await workspacePage("alice");
    await page.click(".settings-workspace-row");
    await page.click(".ws-delete");
    const submit = page.locator(".ws-delete-submit");
    for (const typed of ["northwind", "Northwind "]) {
      await page.fill(".ws-delete-input", typed);
      expect(await submit.isDisabled()).toBe(true);
    }
    await page.fill(".ws-delete-input", "Northwind");
    await submit.click();
    await page.waitForSelector(".settings-workspace-empty");
    const log = await page.evaluate(() => window.__screen.log);
    expect(log).toContain(`switch:${PERSONAL_TENANT_ID}`);
    expect(await page.locator(".modal-overlay").count()).toBe(0);
  });
});
