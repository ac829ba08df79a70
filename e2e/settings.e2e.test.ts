// The settings panel in the real program against the stand-ins, signed in
// as Alice once for the whole file: the theme choice on the root element,
// start at login through the desktop's autostart entry, clearing the cache
// tables of halvoren.db, and the about category's version and terms page
// opened in the desktop's browser.
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { SEED } from "../standin/index.ts";
import { readLocalProfile } from "../standin/options.ts";
import { waitInPage } from "./harness/appShell.js";
import { installTestBrowser, type TestBrowser } from "./harness/browser.js";
import { cacheFile, openChannel, readCache } from "./harness/conversation.js";
import { APP_IDENTIFIER, programBinary } from "./harness/program.js";
import {
  clickActionRow,
  clickText,
  flipSwitch,
  openSettingsCategory,
  waitForNotice,
  waitForSwitch,
} from "./harness/settings.js";
import { closeSignedIn, startSignedIn, type SignedIn } from "./harness/signedIn.js";
import { waitFor } from "./harness/wait.js";
import type { WebDriverSession } from "./harness/webdriver.js";
import { useTestSession } from "./harness/vitest.js";

const session = useTestSession();
const UNSENT = "settings-e2e-unsent-1";
const CACHE_TABLES = ["cached_messages", "cached_channels", "cached_friends", "cached_tenants"] as const;

let started: Partial<SignedIn> = {};
let driven: WebDriverSession;
let browser: TestBrowser;

beforeAll(async () => {
  started = await startSignedIn(session(), SEED.users.alice);
  driven = started.driven as WebDriverSession;
  // The same entry startSignedIn made the desktop's browser: this call only
  // hands back the reader of its log.
  browser = installTestBrowser(session().home);
}, 120_000);

// Hooks run last-registered first: the program and the stand-ins end before the session does.
afterAll(async () => {
  await closeSignedIn(session(), started);
});

async function openTab(tab: string): Promise<void> {
  await waitInPage(
    driven,
    `const button = document.querySelector('.sidebar-tab[data-tab="' + arguments[0] + '"]');
     if (button === null) return false;
     if (!button.classList.contains("active")) button.click();
     return button.classList.contains("active");`,
    `the ${tab} tab`,
    { args: [tab] },
  );
}

describe("the theme choice", () => {
  // The buttons under the "Theme" heading (the font choices below look the same).
  const THEME_BUTTONS = `[...([...document.querySelectorAll(".settings-subsection-title")]
    .find((heading) => heading.textContent === "Theme")?.nextElementSibling?.querySelectorAll(".settings-theme-btn") ?? [])]`;

  it.each([
    { button: "Dark", attribute: "dark" },
    { button: "Light", attribute: "light" },
    { button: "System", attribute: null },
  ])("$button marks the root element with $attribute", async ({ button, attribute }) => {
    await openSettingsCategory(driven, "general");
    await waitInPage(
      driven,
      `const chosen = ${THEME_BUTTONS}.find((b) => b.textContent === arguments[0]);
       chosen?.click();
       return chosen !== undefined;`,
      `the ${button} theme button`,
      { args: [button] },
    );
    const shown = await waitInPage<{ attribute: string | null; active: string[] }>(
      driven,
      `const active = ${THEME_BUTTONS}.filter((b) => b.classList.contains("active")).map((b) => b.textContent);
       return active[0] === arguments[0]
         ? { attribute: document.documentElement.getAttribute("data-theme"), active }
         : null;`,
      `the ${button} theme chosen`,
      { args: [button] },
    );
    expect(shown).toEqual({ attribute, active: [button] });
  });
});

describe("start at login", () => {
  const LABEL = "Start at login";

  function entryFile(): string {
    return join(session().home.configHome, "autostart", `${APP_IDENTIFIER}.desktop`);
  }

  /** Opens another category and this one again: the row is drawn afresh and asks the shell. */
  async function reopenGeneral(): Promise<void> {
    await openSettingsCategory(driven, "about");
    await openSettingsCategory(driven, "general");
  }

  it("switching it off removes the autostart entry, on writes it with --hidden, and the switch reads the shell's state back", async () => {
    // A fresh profile's first run has written the entry on its own.
    const marker = join(session().home.dataHome, APP_IDENTIFIER, ".autostart_initialized");
    await waitFor(() => existsSync(marker) && existsSync(entryFile()), {
      timeoutMs: 10_000,
      what: "the first run's autostart entry",
    });
    await openSettingsCategory(driven, "general");
    // The row is off until the shell answers, so "on" here is the shell's reading.
    expect(await waitForSwitch(driven, LABEL, true)).toEqual({
      on: true,
      description: "Halvoren starts when you log in to your computer",
    });

    await flipSwitch(driven, LABEL);
    await waitFor(() => !existsSync(entryFile()), { timeoutMs: 10_000, what: "the autostart entry removed" });
    await reopenGeneral();
    expect(await waitForSwitch(driven, LABEL, false)).toEqual({
      on: false,
      description: "Halvoren starts only when you open it",
    });

    await flipSwitch(driven, LABEL);
    await waitFor(() => existsSync(entryFile()), { timeoutMs: 10_000, what: "the autostart entry written" });
    const entry = readFileSync(entryFile(), "utf8");
    expect(entry).toMatch(/^\[Desktop Entry\]$/m);
    expect(/^Exec=(.*)$/m.exec(entry)?.[1]).toBe(`${programBinary()} --hidden`);
    await reopenGeneral();
    expect((await waitForSwitch(driven, LABEL, true)).on).toBe(true);
  });
});

describe("clearing the cache", () => {
  async function tableCounts(): Promise<Record<string, number>> {
    const columns = CACHE_TABLES.map((table) => `(SELECT count(*) FROM ${table}) AS ${table}`).join(", ");
    const [row] = await readCache(cacheFile(session().home.configHome), `SELECT ${columns}`);
    return Object.fromEntries(CACHE_TABLES.map((table) => [table, Number(row?.[table] ?? -1)]));
  }

  it("empties the cache tables of halvoren.db after the confirmation and says so, keeping the unsent messages", async () => {
    // Each table holds rows first, or the emptied file would prove nothing.
    await openTab("contacts");
    await openTab("chats");
    await openChannel(driven, SEED.channels.aliceBob, "Bob");
    let before: Record<string, number> = {};
    await waitFor(
      async () => {
        before = await tableCounts();
        return Object.values(before).every((count) => count > 0);
      },
      { timeoutMs: 20_000, what: "rows in every cache table", detail: () => JSON.stringify(before) },
    );

    // An unsent message, as the outbox writes it, is not a cache: the clear leaves it.
    await readCache(
      cacheFile(session().home.configHome),
      `INSERT INTO pending_messages (client_msg_id, channel_id, sender_id, type, status, error, sources_json, created_at)
       VALUES ('${UNSENT}', '${SEED.channels.aliceBob}', '${SEED.users.alice}', 'text', 'failed', 'offline',
               '{"content":"still mine"}', '2026-01-01T00:00:00.000Z')`,
    );

    await openSettingsCategory(driven, "data");
    await clickActionRow(driven, "Clear cache");
    await waitForNotice(driven, "Delete cached messages and channel data?");
    await clickText(driven, ".prompt-modal-actions .danger", "Delete");
    await waitForNotice(driven, "Cache cleared.");
    expect(await tableCounts()).toEqual(Object.fromEntries(CACHE_TABLES.map((table) => [table, 0])));
    expect(await readCache(cacheFile(session().home.configHome), "SELECT client_msg_id FROM pending_messages")).toEqual(
      [{ client_msg_id: UNSENT }],
    );
  });
});

describe("the about category", () => {
  it("shows \"v1.0.60 Desktop\" and opens the site's terms page in the desktop's browser", async () => {
    await openSettingsCategory(driven, "about");
    const version = await waitInPage<string>(
      driven,
      `const row = [...document.querySelectorAll(".settings-panel .settings-info-row")]
         .find((r) => r.firstElementChild?.textContent === "Version");
       const value = row?.querySelector(".settings-info-value")?.textContent ?? "";
       return value.includes("?") ? null : value;`,
      "the version row",
    );
    expect(version).toBe("v1.0.60 Desktop");
    // The panel fills the pane beside the sidebar, however short its rows are.
    const room = await waitInPage<{ panel: number; pane: number }>(
      driven,
      `const panel = document.querySelector(".settings-panel")?.getBoundingClientRect();
       const sidebar = document.querySelector(".sidebar-wrapper")?.getBoundingClientRect();
       if (!panel || !sidebar) return null;
       return { panel: Math.round(panel.width), pane: Math.round(innerWidth - sidebar.width) };`,
      "the panel's width",
    );
    expect(room.panel).toBe(room.pane);

    const visitsBefore = browser.visits().length;
    await clickActionRow(driven, "Terms of Service");
    const visits = await waitFor(() => (browser.visits().length > visitsBefore ? browser.visits() : null), {
      timeoutMs: 15_000,
      what: "the browser's visit of the terms page",
    });
    const site = readLocalProfile().webUrl.replace(/\/+$/, "");
    expect(visits.slice(visitsBefore)).toEqual([
      { ok: true, visited: [`${site}/en/terms`], status: 200, title: "Halvoren Terms of Service" },
    ]);
  });
});
