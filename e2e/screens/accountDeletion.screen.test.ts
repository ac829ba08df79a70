// Deleting the account in Chromium against the stand-ins, with the dialog's
// own teardown over the fake bridge: a refused deletion shows the server's
// message and leaves the session as it was; a deletion the server took
// drops the socket, the stored session, the call servers' list and the
// cache, then reloads the page, and the account's token is refused.
import type { Page } from "playwright-core";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { SEED, startStandins, type Standins } from "../../standin/index.ts";
import { accessTokenFor } from "../../standin/testing/session.ts";
import { socketUrl, TestSocket } from "../../standin/testing/socketClient.ts";
import { SEED_PASSWORD } from "../../standin/world/account.ts";
import { useChromium } from "./harness/chromium";
import type { FakeCall } from "./harness/fakeShell";
import { openScreen, type OpenScreen } from "./harness/screen";

const browser = useChromium();
let standins: Standins;

beforeEach(async () => {
  standins = await startStandins();
});
afterEach(async () => {
  await standins.stop();
});

const SECRET_STORE = {
  secure_get: { value: null },
  secure_set: { value: null },
  secure_delete: { value: null },
};

interface Journal {
  steps: string[];
  shellCalls: FakeCall[];
}

async function withDeletion(
  userId: string,
  lang: string,
  run: (screen: OpenScreen, token: string) => Promise<void>,
): Promise<void> {
  const token = await accessTokenFor(standins, userId);
  const screen = await openScreen(browser(), "accountDeletion", {
    shell: { answers: SECRET_STORE },
    query: { ws: standins.urls.ws, token, lang },
  });
  try {
    await screen.page.waitForFunction(() => window.__screen.log.includes("ready"));
    await run(screen, token);
  } finally {
    await screen.close();
  }
}

/** Presses the dialog's delete button, then the confirmation's. */
async function deleteAndConfirm(page: Page): Promise<void> {
  await page.click(".delete-account-modal .modal-btn.danger");
  await page.click(".prompt-modal-actions button.danger");
}

/** What the first load did, read after the reload. */
async function journalAfterReload(page: Page): Promise<Journal> {
  await page.waitForSelector(".account-deletion-reloaded");
  const text = await page.evaluate(() => sessionStorage.getItem("accountDeletion.journal"));
  return JSON.parse(text ?? "null") as Journal;
}

function secretCalls(calls: FakeCall[]): string[] {
  return calls
    .filter((call) => call.cmd.startsWith("secure_"))
    .map((call) => `${call.cmd} ${String((call.args as { key?: unknown }).key)}`);
}

function storedUser(page: Page): Promise<string | null> {
  return page.evaluate(() => localStorage.getItem("halvoren_user"));
}

/** The session is gone from this machine: the teardown's steps ran, and nothing was written back after the removals. */
function expectTornDown(journal: Journal): void {
  expect(journal.steps).toEqual(["disconnect", "clearLocalCache"]);
  const secrets = secretCalls(journal.shellCalls);
  const removals = secrets.slice(secrets.indexOf("secure_delete halvoren_access_token"));
  expect(removals).toEqual([
    "secure_delete halvoren_access_token",
    "secure_delete halvoren_refresh_token",
    "secure_delete halvoren_ice_servers",
  ]);
}

async function tokenRefused(token: string): Promise<boolean> {
  const socket = await TestSocket.connect(socketUrl(standins.urls.ws, { token }));
  const refused = !socket.isOpen;
  socket.close();
  return refused;
}

describe("deleting the account", () => {
  it("shows a refusal's message with the session kept, then deletes with the right password", async () => {
    const alice = SEED.users.alice;
    await withDeletion(alice, "en", async ({ page }, token) => {
      const user = await storedUser(page);
      expect(user).not.toBeNull();
      await page.fill(".delete-account-proof", "not-the-password");
      await deleteAndConfirm(page);
      expect(await page.textContent(".delete-account-error")).toBe("The password is incorrect.");
      const kept = await page.evaluate(() => ({
        steps: window.__screen.results.steps,
        secrets: (window.__fakeShell?.calls ?? []).filter((call) => call.cmd === "secure_delete").length,
      }));
      expect(kept).toEqual({ steps: [], secrets: 0 });
      expect(await storedUser(page)).toBe(user);
      expect(standins.world.users.has(alice)).toBe(true);
      expect(await tokenRefused(token)).toBe(false);

      await page.fill(".delete-account-proof", SEED_PASSWORD);
      await deleteAndConfirm(page);
      expectTornDown(await journalAfterReload(page));
      expect(await storedUser(page)).toBeNull();
      expect(standins.world.users.has(alice)).toBe(false);
      expect(standins.control.accountRecords().deleted.map((entry) => entry.user_id)).toEqual([alice]);
      expect(await tokenRefused(token)).toBe(true);
    });
  });

  it("asks an account without a password for the keyword of its language", async () => {
    const carol = SEED.users.carol;
    await withDeletion(carol, "de", async ({ page }) => {
      const proof = page.locator(".delete-account-proof");
      const withdraw = page.locator(".delete-account-modal .modal-btn.danger");
      expect(await proof.getAttribute("placeholder")).toBe("Gib zur Bestätigung LÖSCHEN ein");
      await proof.fill("DELETE");
      expect(await withdraw.isDisabled()).toBe(true);
      await proof.fill("LÖSCHEN");
      expect(await withdraw.textContent()).toBe("Konto löschen");
      await deleteAndConfirm(page);
      expectTornDown(await journalAfterReload(page));
      expect(standins.world.users.has(carol)).toBe(false);
    });
  });
});
