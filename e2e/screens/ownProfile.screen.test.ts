// The own profile pane in Chromium against the stand-ins: a field saved
// over the real socket, the username's live check against the accounts
// that exist, a photo picked in the file dialog, cropped, uploaded through
// the API's presign and the object store and set with updateMe, and the
// password dialog with each refusal the server gives.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, beforeEach, describe, expect, inject, it } from "vitest";

import { SEED, startStandins, type Standins } from "../../standin/index.ts";
import { backgroundPath } from "../../standin/storage/backgrounds.ts";
import { SEED_PASSWORD } from "../../standin/world/account.ts";
import { accessTokenFor } from "../../standin/testing/session.ts";
import { useChromium } from "./harness/chromium";
import { openScreen, type OpenScreen } from "./harness/screen";

const browser = useChromium();
let standins: Standins;
let token: string;

const ALICE = {
  id: SEED.users.alice,
  email: "alice@example.test",
  nickname: "Alice",
  username: "alice",
  has_password: true,
};

beforeAll(async () => {
  standins = await startStandins();
  token = await accessTokenFor(standins, SEED.users.alice);
});

afterAll(async () => {
  await standins.stop();
});

beforeEach(() => {
  standins.control.clearLog();
});

async function withProfile(run: (page: Page) => Promise<void>): Promise<void> {
  const screen: OpenScreen = await openScreen(browser(), "profile", {
    shell: false,
    query: { storage: standins.urls.storage, ws: standins.urls.ws, token, user: JSON.stringify(ALICE) },
  });
  const site = new URL(inject("screensUrl")).origin;
  await screen.context.route(
    (url) => url.origin === site && url.pathname.startsWith("/api/"),
    async (route) => {
      const url = new URL(route.request().url());
      const response = await route.fetch({ url: `${standins.urls.api}${url.pathname}${url.search}` });
      await route.fulfill({ response });
    },
  );
  try {
    await screen.page.waitForSelector(".profile-detail");
    await run(screen.page);
    expect(screen.errors).toEqual([]);
  } finally {
    await screen.close();
  }
}

const rpcParams = (method: string) =>
  standins.control
    .readLog()
    .filter((entry) => entry.kind === "rpc" && entry.name === method && entry.status === 0)
    .map((entry) => entry.detail?.params);

async function handedUp(page: Page): Promise<Record<string, unknown>[]> {
  const log = await page.evaluate(() => window.__screen.log);
  return log
    .filter((event) => event.startsWith("user:"))
    .map((event) => JSON.parse(event.slice(5)) as Record<string, unknown>);
}

async function waitForHandedUp(page: Page, count: number): Promise<Record<string, unknown>> {
  await page.waitForFunction(
    (n) => window.__screen.log.filter((event) => event.startsWith("user:")).length >= n,
    count,
  );
  return (await handedUp(page))[count - 1];
}

const hint = (page: Page) => page.textContent(".profile-edit-hint");

describe("the own profile pane", () => {
  it("saves the status message alone and shows the stored record", async () => {
    await withProfile(async (page) => {
      await page.click('[data-field="status_message"]');
      await page.fill(".profile-edit-input", "  On holiday ");
      await page.keyboard.press("Enter");
      expect(await waitForHandedUp(page, 1)).toMatchObject({ id: SEED.users.alice, status_message: "On holiday" });
      expect(rpcParams("updateMe")).toEqual([{ status_message: "On holiday" }]);
      await page.waitForSelector(".profile-edit-input", { state: "detached" });
      expect(await page.textContent(".profile-detail-status")).toBe("On holiday");
    });
  });

  it("refuses a taken username without sending it and saves a free one", async () => {
    await withProfile(async (page) => {
      await page.click('[data-field="username"]');
      await page.fill(".profile-edit-input", "Bob!");
      expect(await page.inputValue(".profile-edit-input")).toBe("bob");
      await page.waitForFunction(() => document.querySelector(".profile-edit-hint.hint-error") !== null);
      expect(await hint(page)).toBe("This ID is already taken");
      await page.click(".profile-edit-btn.save");
      expect(await hint(page)).toBe("This ID is already taken");

      await page.fill(".profile-edit-input", "alice.new");
      await page.waitForSelector(".profile-edit-hint.hint-ok");
      await page.click(".profile-edit-btn.save");
      expect(await waitForHandedUp(page, 1)).toMatchObject({ username: "alice.new" });
      expect(rpcParams("checkUsername")).toEqual([{ username: "bob" }, { username: "alice.new" }]);
      expect(rpcParams("updateMe")).toEqual([{ username: "alice.new" }]);
    });
  });

  it("uploads the cropped photo as an avatar and points the account at it", async () => {
    const png = standins.store.objects.get(backgroundPath("cute_cloud"))?.bytes.toString("base64") ?? "";
    expect(png).not.toBe("");
    await withProfile(async (page) => {
      await page.evaluate((bytes) => {
        const answer = (cmd: string): Promise<unknown> => {
          if (cmd === "plugin:dialog|open") return Promise.resolve("/pictures/me.png");
          if (cmd === "plugin:fs|read_file")
            return Promise.resolve(Uint8Array.from(atob(bytes), (c) => c.charCodeAt(0)).buffer);
          // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
          return Promise.reject(`Command ${cmd} not found`);
        };
        window.__SHELL_INTERNALS__ = {
          invoke: answer,
          invokeBytes: answer,
          metadata: { currentWindow: { label: "main" } },
          listen: () => Promise.resolve(() => {}),
        };
      }, png);
      await page.click(".profile-change-photo");
      await page.click(".crop-done:not([disabled])");
      const user = await waitForHandedUp(page, 1);
      const path = String(user.avatar_url);
      expect(rpcParams("updateMe")).toEqual([{ avatar_url: path }]);
      const stored = standins.store.objects.get(path);
      expect(stored?.bytes.subarray(0, 3)).toEqual(Buffer.from([0xff, 0xd8, 0xff]));
      await page.waitForFunction(() => {
        const image = document.querySelector<HTMLImageElement>(".profile-detail-avatar img");
        return image !== null && image.complete && image.naturalWidth > 0;
      });
      expect(await page.textContent(".profile-change-photo")).toBe("Change photo");
    });
  });
});

describe("the password dialog", () => {
  const fillPasswords = async (page: Page, current: string, next: string) => {
    await page.fill(".change-password-current", current);
    await page.fill(".change-password-new", next);
    await page.fill(".change-password-confirm", next);
    await page.click(".change-password-submit");
  };

  it("shows each refusal above the fields, then the change", async () => {
    await withProfile(async (page) => {
      await page.click(".profile-password-row");
      const refusals: [string, string, string][] = [
        ["not-the-password", "fresh-secret-1", "The current password is incorrect."],
        [SEED_PASSWORD, "        ", "New password (8+ characters)"],
        [SEED_PASSWORD, "password", "This password is too common. Please choose another one."],
        [SEED_PASSWORD, "alice@example.test", "Your password can't be the same as your ID or email."],
      ];
      for (const [current, next, shown] of refusals) {
        await fillPasswords(page, current, next);
        await page.waitForFunction(
          (text) => document.querySelector(".change-password-error")?.textContent === text,
          shown,
        );
        expect(await page.inputValue(".change-password-new")).toBe(next);
      }
      await fillPasswords(page, SEED_PASSWORD, "fresh-secret-1");
      expect(await (await page.waitForSelector(".change-password-done")).textContent()).toBe(
        "Your password has been changed.",
      );
      // The stand-in's log keeps no password text: only which fields were sent.
      const accepted = rpcParams("changePassword");
      expect(accepted).toHaveLength(1);
      expect(Object.keys(accepted[0] ?? {}).sort()).toEqual(["current_password", "new_password"]);
      await page.click(".change-password-modal .prompt-modal-actions button");
      await page.waitForSelector(".change-password-modal", { state: "detached" });
    });
  });

  it("sends the reset mail once a minute", async () => {
    await withProfile(async (page) => {
      await page.click(".profile-password-row");
      const notice = (text: string) =>
        page.waitForFunction((want) => document.querySelector(".change-password-notice")?.textContent === want, text);
      await page.click(".change-password-forgot:not([disabled])");
      await notice("We've sent a password reset link to your email.");
      await page.click(".change-password-forgot:not([disabled])");
      await notice("Too many requests. Please try again later.");
    });
  });
});
