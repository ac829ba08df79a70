// The phone help form and the feedback form in Chromium against the
// stand-ins: what reaches the server, and what the user sees after it.
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { SEED, startStandins, type Standins } from "../../standin/index.ts";
import { accessTokenFor } from "../../standin/testing/session.ts";
import { useChromium } from "./harness/chromium";
import { openScreen, type OpenScreen } from "./harness/screen";

const browser = useChromium();
let standins: Standins;

beforeEach(async () => {
  standins = await startStandins();
});
afterEach(async () => {
  await standins.stop();
});

async function withDialog(dialog: "phone" | "feedback", run: (screen: OpenScreen) => Promise<void>): Promise<void> {
  const token = await accessTokenFor(standins, SEED.users.bob);
  const screen = await openScreen(browser(), "safetyDialogs", {
    shell: false,
    query: { ws: standins.urls.ws, token, dialog },
  });
  try {
    await screen.page.waitForFunction(() => window.__screen.log.includes("ready"));
    await run(screen);
  } finally {
    await screen.close();
  }
}

describe("the safety dialogs", () => {
  it("sends phone help before the page was opened with stage idle and the two reasons on offer", async () => {
    await withDialog("phone", async ({ page }) => {
      // Outside the shell the browser cannot be opened: the failure shows with the help link.
      await page.click(".phone-verify-open");
      await page.waitForSelector(".phone-verify-error");
      await page.click(".phone-verify-help-link");
      const reasons = await page.$$eval(".phone-gate-help-modal .delete-reason-option", (options) =>
        options.map((option) => option.textContent),
      );
      expect(reasons).toEqual(["My country or region isn't listed", "Something else"]);
      await page.click('.delete-reason-option[data-code="other"]');
      await page.fill(".phone-help-note", " The page stays blank ");
      await page.click('.phone-gate-help-modal button:text("Send")');
      await page.waitForSelector(".phone-help-sent");
      expect(standins.control.accountRecords().phone_help).toEqual([
        {
          user_id: SEED.users.bob,
          reason: "other",
          note: "The page stays blank",
          stage: "idle",
          app_version: "? Desktop",
        },
      ]);
    });
  });

  it("sends feedback and thanks with a notice that closes the dialog", async () => {
    await withDialog("feedback", async ({ page }) => {
      await page.fill(".feedback-textarea", "  Lovely harbour colours  ");
      await page.click('.feedback-modal button:text("Send")');
      await page.waitForSelector('.confirm-modal-message:text("Thank you for your feedback!")');
      expect(await page.$(".feedback-textarea")).toBeNull();
      // Outside the shell the version is unknown: " Desktop", which the stand-in may record trimmed.
      const records = standins.control.accountRecords().feedback;
      expect(records.map((entry) => ({ ...entry, app_version: entry.app_version.trim() }))).toEqual([
        { user_id: SEED.users.bob, content: "Lovely harbour colours", app_version: "Desktop" },
      ]);
      await page.click('.prompt-modal-actions button:text("OK")');
      await page.waitForFunction(() => window.__screen.log.includes("close"));
    });
  });
});
