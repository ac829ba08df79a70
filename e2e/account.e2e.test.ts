// The account category of the settings panel in the real program against
// the stand-ins, signed in as Alice: verifying the phone number on the web
// site in the desktop's browser, finished as the site's page would finish
// it; then deleting the account, after which nothing of it is left on this
// computer: no session or TURN credentials in the secret store, no cached
// or unsent rows in halvoren.db, and the window back at the sign-in screen.
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { SEED, startStandins, type Standins } from "../standin/index.ts";
import { localRunOptions } from "../standin/options.ts";
import { accountOf, SEED_PASSWORD } from "../standin/world/account.ts";
import { signInThroughBrowser, waitInPage } from "./harness/appShell.js";
import { invokeOk, waitForBridge } from "./harness/bridge.js";
import { installTestBrowser, type BrowserVisit, type TestBrowser } from "./harness/browser.js";
import { runCommand } from "./harness/command.js";
import { cacheFile, openChannel, readCache } from "./harness/conversation.js";
import { APP_IDENTIFIER } from "./harness/program.js";
import { clickWhenReady } from "./harness/signedIn.js";
import { waitFor } from "./harness/wait.js";
import type { WebDriverSession } from "./harness/webdriver.js";
import { useTestSession } from "./harness/vitest.js";

const session = useTestSession();
const { alice } = SEED.users;

// The server's list carries TURN credentials: the program keeps it in the
// secret store on connect, and it must not outlive the account.
const TURN_SERVERS = [{ urls: ["turn:turn.halvoren.test:3478"], username: "alice-relay", credential: "relay-secret" }];
const SESSION_SECRETS = ["halvoren_access_token", "halvoren_refresh_token"];
const ICE_SECRET = "halvoren_ice_servers";
const CACHE_TABLES = ["cached_messages", "cached_channels", "cached_friends", "cached_tenants", "pending_messages"];

let standins: Standins | null = null;
let browser: TestBrowser;
let driven: WebDriverSession;

beforeAll(async () => {
  const { ports, ...options } = localRunOptions(alice);
  standins = await startStandins({ ...options, ports });
  standins.control.setIceServers(TURN_SERVERS);
  browser = installTestBrowser(session().home);
  driven = await session().openProgram();
  await waitForBridge(driven);
  await signInThroughBrowser(driven);
}, 120_000);

afterAll(async () => {
  await standins?.stop();
});

function running(): Standins {
  if (standins === null) throw new Error("the stand-ins are not running");
  return standins;
}

/** Opens the settings tab's account category. */
async function openAccountCategory(): Promise<void> {
  await clickWhenReady(driven, '.sidebar-tab[data-tab="settings"]', "the settings tab");
  await clickWhenReady(driven, '.settings-menu-item[data-category="account"]', "the account category");
}

/** The account category's row with this label: its detail text, or null while it is not shown. */
async function rowDetail(label: string): Promise<string | null> {
  return (await driven.executeSync(
    `const row = [...document.querySelectorAll(".settings-panel .settings-action-row")]
       .find((item) => item.querySelector(".settings-action-label")?.textContent === arguments[0]);
     return row === undefined ? null : (row.querySelector(".settings-info-value")?.textContent ?? "");`,
    [label],
  )) as string | null;
}

async function clickRow(label: string): Promise<void> {
  await waitInPage(
    driven,
    `const row = [...document.querySelectorAll(".settings-panel .settings-action-row")]
       .find((item) => item.querySelector(".settings-action-label")?.textContent === arguments[0]);
     if (row === undefined) return false;
     row.click();
     return true;`,
    `the row "${label}"`,
    { args: [label] },
  );
}

async function postControl(path: string, body: unknown): Promise<{ status: number; body: unknown }> {
  const answer = await fetch(`${running().urls.control}${path}`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(body),
  });
  return { status: answer.status, body: await answer.json() };
}

/** The names (the "account" attribute) of the program's entries in the secret store. */
async function storedSecretNames(): Promise<string[]> {
  const result = await runCommand("secret-tool", ["search", "--all", "service", APP_IDENTIFIER], session().env);
  // secret-tool prints the attributes on stdout or stderr depending on its version.
  const listing = `${result.stdout}\n${result.stderr}`;
  return [...listing.matchAll(/^attribute\.account = (.*)$/gm)].map((match) => match[1] ?? "").sort();
}

async function tableCounts(): Promise<Record<string, number>> {
  const sql = `SELECT ${CACHE_TABLES.map((table) => `(SELECT count(*) FROM ${table}) AS ${table}`).join(", ")}`;
  const [row] = await readCache(cacheFile(session().home.configHome), sql);
  return Object.fromEntries(CACHE_TABLES.map((table) => [table, Number(row?.[table])]));
}

async function ownUserStatus(accessToken: string): Promise<number> {
  const answer = await fetch(`${running().urls.api}/api/v1/users/me`, {
    headers: { Authorization: `Bearer ${accessToken}` },
  });
  await answer.body?.cancel();
  return answer.status;
}

/** What the program did with a session after `deleteAccount` was answered: sockets opened or refused, token refreshes. */
function sessionUsesAfterDeletion(): string[] {
  const log = running().control.readLog();
  const deletion = log.findIndex((entry) => entry.kind === "rpc" && entry.name === "deleteAccount");
  if (deletion < 0) throw new Error("no deleteAccount in the stand-ins' log");
  return log
    .slice(deletion + 1)
    .filter(
      (entry) =>
        (entry.kind === "socket" && entry.name !== "closed") ||
        (entry.name === "POST" && (entry.path === "/oauth/token" || entry.path === "/api/v1/auth/refresh")),
    )
    .map((entry) => `${entry.server} ${entry.name} ${entry.path ?? ""} ${entry.status ?? ""}`);
}

describe("phone verification", () => {
  it("opens the site's page with the issued ticket in the browser and closes once the site completes it", async () => {
    await openAccountCategory();
    await waitFor(() => rowDetail("Verify phone number"), { timeoutMs: 10_000, what: "the phone row" });
    expect(await rowDetail("Verify phone number")).toBe("Not verified");
    const visitsBefore = browser.visits().length;

    await clickRow("Verify phone number");
    await clickWhenReady(driven, ".phone-verify-modal .phone-verify-open", "the dialog's open button");
    const visit = await waitFor<BrowserVisit>(() => browser.visits().slice(visitsBefore)[0] ?? null, {
      timeoutMs: 15_000,
      what: "the verification page in the test browser",
      detail: () => JSON.stringify(browser.visits()),
    });
    const issued = [...accountOf(running().world).tickets]
      .filter(([, entry]) => entry.userId === alice)
      .map(([ticket]) => ticket);
    expect(issued).toHaveLength(1);
    expect(visit).toMatchObject({
      ok: true,
      visited: [`${running().urls.site}/verify-phone`],
      status: 200,
      title: "Verify your phone number",
      fragment: issued[0],
    });
    await waitInPage(
      driven,
      `const open = document.querySelector(".phone-verify-modal .phone-verify-open");
       return open?.textContent === "Open again" && document.querySelector(".phone-verify-error") === null;`,
      "the dialog waiting for the browser",
    );

    // The site's page finishes with the ticket it read from its fragment.
    const completed = await postControl("/account/phone-verify", { ticket: visit.fragment });
    expect(completed).toMatchObject({ status: 200, body: { user_id: alice, phone_number: "+15555550123" } });
    await waitInPage(driven, `return document.querySelector(".phone-verify-modal") === null;`, "the dialog closed");
    expect(await rowDetail("Verify phone number")).toBe("+15555550123");
    // A ticket works once.
    expect((await postControl("/account/phone-verify", { ticket: visit.fragment })).status).toBe(404);
  });
});

describe("account deletion", () => {
  it("leaves no session, no ICE list and an empty cache behind, and shows the sign-in screen", async () => {
    // Something in every table first, or their emptiness afterwards would prove nothing.
    await clickWhenReady(driven, '.sidebar-tab[data-tab="chats"]', "the chats tab");
    await openChannel(driven, SEED.channels.aliceBob, "Bob");
    // The conversation caches its messages once the server's page is in; leaving it earlier caches none.
    await waitFor(async () => (await tableCounts()).cached_messages > 0, {
      timeoutMs: 20_000,
      intervalMs: 200,
      what: "the conversation's messages in the cache",
    });
    await clickWhenReady(driven, '.sidebar-tab[data-tab="contacts"]', "the contacts tab");
    // An unsent message that failed: nothing tries to send it again meanwhile.
    await invokeOk(driven, "plugin:sql|load", { db: "sqlite:halvoren.db" });
    await invokeOk(driven, "plugin:sql|execute", {
      db: "sqlite:halvoren.db",
      query: `INSERT INTO pending_messages (client_msg_id, channel_id, sender_id, type, status, error, sources_json, created_at)
              VALUES ($1, $2, $3, 'text', 'failed', 'offline', '[]', $4)`,
      values: ["e2e-unsent-1", SEED.channels.aliceBob, alice, new Date().toISOString()],
    });
    let counts: Record<string, number> = {};
    await waitFor(
      async () => {
        counts = await tableCounts();
        return Object.values(counts).every((count) => count > 0);
      },
      { timeoutMs: 20_000, intervalMs: 200, what: "a row in every cache table", detail: () => JSON.stringify(counts) },
    );
    let names: string[] = [];
    await waitFor(
      async () => {
        names = await storedSecretNames();
        return [...SESSION_SECRETS, ICE_SECRET].every((name) => names.includes(name));
      },
      { timeoutMs: 15_000, intervalMs: 200, what: "the session and the ICE list stored", detail: () => String(names) },
    );
    const accessToken = String(await invokeOk(driven, "secure_get", { key: "halvoren_access_token" }));
    expect(await ownUserStatus(accessToken)).toBe(200);

    await openAccountCategory();
    await clickRow("Delete account");
    await waitInPage(
      driven,
      `const field = document.querySelector(".delete-account-modal .delete-account-proof");
       if (field === null) return false;
       Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, arguments[0]);
       field.dispatchEvent(new Event("input", { bubbles: true }));
       return true;`,
      "the password field",
      { args: [SEED_PASSWORD] },
    );
    await clickWhenReady(driven, ".delete-account-modal .modal-btn.danger", "the delete button");
    await driven.executeSync(`window.__beforeDeletion = true;`);
    await clickWhenReady(driven, ".prompt-modal-actions .danger", "the confirmation");

    // The page reloads into the sign-in screen.
    await waitFor(
      async () =>
        (await driven.executeSync(
          `return !window.__beforeDeletion && document.querySelector(".login-container") !== null;`,
        )) === true,
      { timeoutMs: 30_000, intervalMs: 200, what: "the sign-in screen after the reload" },
    );
    await waitForBridge(driven);
    expect(
      await driven.executeSync(
        `return { app: document.querySelector(".app") !== null, user: localStorage.getItem("halvoren_user") };`,
      ),
    ).toEqual({ app: false, user: null });
    expect(running().control.accountRecords().deleted).toEqual([expect.objectContaining({ user_id: alice })]);

    // The reloaded page starts signed out: it never tries the deleted session.
    expect(sessionUsesAfterDeletion()).toEqual([]);
    const left = await storedSecretNames();
    for (const name of [...SESSION_SECRETS, ICE_SECRET]) expect(left, name).not.toContain(name);
    expect(await tableCounts()).toEqual(Object.fromEntries(CACHE_TABLES.map((table) => [table, 0])));
    // The server refuses the old session too.
    expect(await ownUserStatus(accessToken)).toBe(401);
  });
});
