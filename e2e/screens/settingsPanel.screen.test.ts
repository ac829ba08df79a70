// The settings panel in Chromium against the stand-ins: a switch that
// flips back when updateMe is refused (the server keeping its value), and
// the master notification switch greying the three kinds and restoring
// them as they were.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";

import { SEED, startStandins, type Standins } from "../../standin/index.ts";
import { accessTokenFor } from "../../standin/testing/session.ts";
import { useChromium } from "./harness/chromium";
import { openScreen } from "./harness/screen";

const browser = useChromium();
let standins: Standins;
let token: string;

beforeAll(async () => {
  standins = await startStandins();
  token = await accessTokenFor(standins, SEED.users.alice);
});

afterAll(async () => {
  await standins.stop();
});

beforeEach(() => {
  standins.control.clearMethodRules();
  standins.control.clearLog();
});

async function withPanel(category: string, run: (page: Page) => Promise<void>): Promise<void> {
  const screen = await openScreen(browser(), "settingsPanel", {
    shell: false,
    query: { ws: standins.urls.ws, token, category },
  });
  try {
    await screen.page.waitForFunction(() => window.__screen.log.includes("ready"));
    await screen.page.waitForSelector(".settings-toggle-row");
    await run(screen.page);
  } finally {
    await screen.close();
  }
}

interface RowState {
  label: string;
  on: boolean;
  disabled: boolean;
}

function rows(page: Page): Promise<RowState[]> {
  return page.$$eval(".settings-toggle-row", (list) =>
    list.map((row) => {
      const input = row.querySelector("input");
      return {
        label: row.querySelector(".settings-toggle-label")?.textContent ?? "",
        on: input?.checked ?? false,
        disabled: row.classList.contains("disabled") && (input?.disabled ?? false),
      };
    }),
  );
}

function serverSettings(): Record<string, unknown> {
  const answer = standins.control.rpcAs(SEED.users.alice, "getMe", {}) as {
    result?: { settings?: Record<string, unknown> };
  };
  return answer.result?.settings ?? {};
}

describe("settings panel switches", () => {
  it("a refused updateMe flips the switch back and the server keeps its value", async () => {
    standins.control.setMethodRule("updateMe", { error: { code: 500, message: "unavailable" }, times: 1 });
    await withPanel("notifications", async (page) => {
      const chat = page.locator(".settings-toggle-row").nth(1);
      await chat.locator(".toggle-slider").click();
      await page.waitForFunction(() => document.querySelectorAll(".settings-toggle-row input")[1]?.matches(":checked"));
      expect((await rows(page))[1]).toMatchObject({ label: "Chat messages", on: true });
      const refused = standins.control.readLog().filter((entry) => entry.kind === "rpc" && entry.name === "updateMe");
      expect(refused.map((entry) => entry.status)).toEqual([500]);
      expect(serverSettings().notif_chat).not.toBe(false);
    });
  });

  it("the master switch greys the three kinds and restores them as they were", async () => {
    await withPanel("notifications", async (page) => {
      const before = await rows(page);
      await page.locator(".settings-toggle-row").nth(0).locator(".toggle-slider").click();
      await page.waitForFunction(() => document.querySelectorAll(".settings-toggle-row.disabled").length === 3);
      const off = await rows(page);
      expect(off.slice(1, 4).map((row) => ({ on: row.on, disabled: row.disabled }))).toEqual(
        before.slice(1, 4).map((row) => ({ on: row.on, disabled: true })),
      );
      expect(off[4]?.disabled).toBe(false);
      await expect.poll(() => serverSettings().notifications_enabled).toBe(false);

      await page.locator(".settings-toggle-row").nth(0).locator(".toggle-slider").click();
      await page.waitForFunction(() => document.querySelectorAll(".settings-toggle-row.disabled").length === 0);
      expect(await rows(page)).toEqual(before);
      await expect.poll(() => serverSettings().notifications_enabled).toBe(true);
    });
  });
});
