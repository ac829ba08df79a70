// Signing in inside the real program against the local stand-ins: through
// the desktop's browser and the loopback listener, and with a QR code that a
// phone approves. The session must live in the secret store only, survive a
// restart, and the local cache must keep its rows across runs.
import { mkdirSync, readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { DEVICE_GRANT_TYPE } from "../standin/auth/server.ts";
import { SEED, startStandins, type Standins } from "../standin/index.ts";
import { localRunOptions } from "../standin/options.ts";
import { invoke, invokeOk, waitForBridge } from "./harness/bridge.js";
import { APP_IDENTIFIER } from "./harness/program.js";
import { querySqlite } from "./harness/sqlite.js";
import type { Json } from "./harness/json.js";
import { installTestBrowser, type TestBrowser } from "./harness/browser.js";
import { waitFor } from "./harness/wait.js";
import { useTestSession } from "./harness/vitest.js";
import { mappedWindows, screenshot } from "./harness/x11.js";
import type { WebDriverSession } from "./harness/webdriver.js";

const session = useTestSession();
const { alice, bob } = SEED.users;
let standins: Standins;
let browser: TestBrowser;

beforeAll(async () => {
  // The program is built for the local profile: the stand-ins must be on its ports.
  const { ports, ...options } = localRunOptions(alice);
  standins = await startStandins({ ...options, ports, devicePollInterval: 2 });
  browser = installTestBrowser(session().home);
});
afterAll(async () => {
  await standins?.stop();
});

async function screen(driven: WebDriverSession): Promise<{ login: boolean; signedIn: boolean; title: string }> {
  return (await driven.executeSync(`return {
      login: document.querySelector(".login-container") !== null,
      // The title follows the render: both together mean the signed-in screen is up.
      signedIn: document.querySelector(".app .empty-chat") !== null && document.title.startsWith("Halvoren @ "),
      title: document.title,
    };`)) as { login: boolean; signedIn: boolean; title: string };
}

async function waitForScreen(driven: WebDriverSession, which: "login" | "signedIn", timeoutMs = 20_000) {
  let last: unknown = null;
  return waitFor(
    async () => {
      const state = await screen(driven);
      last = state;
      return state[which] ? state : null;
    },
    { timeoutMs, intervalMs: 100, what: `the ${which} screen`, detail: () => JSON.stringify(last) },
  );
}

async function secret(driven: WebDriverSession, key: string): Promise<string | null> {
  const value = await invokeOk(driven, "secure_get", { key });
  return typeof value === "string" ? value : null;
}

/** A secret the page saves right after signing in (it does not hold the sign-in for it). */
async function savedSecret(driven: WebDriverSession, key: string): Promise<string> {
  return waitFor(() => secret(driven, key), { timeoutMs: 10_000, intervalMs: 100, what: `${key} in the secret store` });
}

/** Every file under `dir` whose bytes contain `needle`. */
function filesContaining(dir: string, needle: string): string[] {
  const found: string[] = [];
  for (const name of readdirSync(dir)) {
    const path = join(dir, name);
    const info = statSync(path, { throwIfNoEntry: false });
    if (info === undefined) continue;
    if (info.isDirectory()) found.push(...filesContaining(path, needle));
    else if (info.isFile() && readFileSync(path).includes(needle)) found.push(path);
  }
  return found;
}

function socketOpensOf(userId: string): number {
  return standins.control
    .readLog()
    .filter((entry) => entry.kind === "socket" && entry.name === "open" && entry.detail?.user_id === userId).length;
}

async function signOutInPage(driven: WebDriverSession): Promise<void> {
  for (const key of ["halvoren_access_token", "halvoren_refresh_token"]) {
    await invokeOk(driven, "secure_delete", { key });
  }
  await driven.executeSync("localStorage.clear(); sessionStorage.clear(); location.reload();");
  await waitForBridge(driven);
}

describe("browser sign-in", () => {
  it("signs in through the browser and the loopback listener; the tokens live in the secret store only", async () => {
    const s = session();
    const driven = await s.openProgram();
    try {
      await waitForBridge(driven);
      expect(await waitForScreen(driven, "login")).toMatchObject({ title: "Halvoren" });
      standins.control.clearLog();

      await driven.executeSync(`document.querySelector(".login-button").click();`);
      const state = await waitForScreen(driven, "signedIn", 30_000);
      expect(state.title).toBe("Halvoren @ Alice");
      // The desktop sees the same title on the window.
      await waitFor(async () => (await mappedWindows(s.env, "^Halvoren @ Alice$")).length === 1, {
        timeoutMs: 5_000,
        what: "the window titled Halvoren @ Alice",
      });

      // The browser ended on the program's own loopback page.
      const visits = browser.visits();
      expect(visits).toHaveLength(1);
      expect(visits[0]).toMatchObject({ ok: true, status: 200 });
      expect(visits[0]?.visited?.at(-1)).toMatch(/^http:\/\/127\.0\.0\.1:\d+\/oauth\/callback$/);

      const refresh = await savedSecret(driven, "halvoren_refresh_token");
      const access = await savedSecret(driven, "halvoren_access_token");
      expect(access).toMatch(/^[\w-]+\.[\w-]+\.[\w-]+$/);

      // The real-time link comes up with the new session.
      await waitFor(() => socketOpensOf(alice) > 0, { timeoutMs: 15_000, what: "a socket of alice" });

      const pageStorage = (await driven.executeSync(`
        const all = {};
        for (const store of [localStorage, sessionStorage])
          for (let i = 0; i < store.length; i++) all[store.key(i)] = store.getItem(store.key(i));
        return all;`)) as Record<string, string>;
      expect(JSON.parse(pageStorage.halvoren_user ?? "null")).toMatchObject({ id: alice, nickname: "Alice" });
      expect(pageStorage.halvoren_cache_owner).toBe(alice);
      for (const token of [access, refresh]) {
        expect(Object.values(pageStorage).some((value) => value.includes(token))).toBe(false);
      }

      await s.closeProgram(driven);
      // Nothing the program wrote holds a token in the clear (the keyring file is encrypted).
      for (const token of [access, refresh]) expect(filesContaining(s.home.root, token)).toEqual([]);
    } finally {
      await s.closeProgram(driven).catch(() => undefined);
    }
  });

  it("starts signed in after a restart, and the cache keeps its rows", async () => {
    const s = session();
    const row = { id: SEED.tenant, json: JSON.stringify({ id: SEED.tenant, name: "Northwind" }), sort_order: 0 };
    let driven = await s.openProgram();
    try {
      await waitForBridge(driven);
      expect(await waitForScreen(driven, "signedIn")).toMatchObject({ title: "Halvoren @ Alice" });
      await waitFor(() => socketOpensOf(alice) > 0, { timeoutMs: 15_000, what: "a socket of alice" });

      const db = await invokeOk(driven, "plugin:sql|load", { db: "sqlite:halvoren.db" });
      await invokeOk(driven, "plugin:sql|execute", {
        db: String(db),
        query: "INSERT OR REPLACE INTO cached_tenants (id, json, sort_order) VALUES ($1, $2, $3)",
        values: [row.id, row.json, row.sort_order],
      });
    } finally {
      await s.closeProgram(driven);
    }

    // The signed-in page replaces the cached workspaces with the server's
    // list once connected; with that list refused, what is read is what the
    // last run left.
    standins.control.setMethodRule("getMyTenants", { error: { code: 503, message: "held by the test" } });
    driven = await s.openProgram();
    try {
      await waitForBridge(driven);
      await waitForScreen(driven, "signedIn");
      const rows = await invokeOk(driven, "plugin:sql|select", {
        db: "sqlite:halvoren.db",
        query: "SELECT id, json, sort_order FROM cached_tenants",
        values: [],
      });
      expect(rows).toContainEqual(row);
    } finally {
      standins.control.clearMethodRules("getMyTenants");
      await s.closeProgram(driven);
    }
  });
});

describe("QR sign-in", () => {
  it("signs in at the first poll after the phone approves", async () => {
    const s = session();
    const driven = await s.openProgram();
    try {
      await waitForBridge(driven);
      await signOutInPage(driven);
      await waitForScreen(driven, "login");
      await waitFor(
        async () => (await driven.executeSync(`return document.querySelector(".login-qr-box img") !== null;`)) === true,
        { timeoutMs: 15_000, what: "the QR code" },
      );
      const userCode = await waitFor(() => standins.control.issuedUserCodes().at(-1) ?? null, {
        timeoutMs: 5_000,
        what: "a device code",
      });

      // Bob's own lists would replace the cache once he is connected; held
      // back, the tables show whether Alice's rows were cleared first.
      standins.control.setMethodRule("getMyTenants", { error: { code: 503, message: "held by the test" } });
      standins.control.setMethodRule("getChannels", { error: { code: 503, message: "held by the test" } });
      await standins.control.approveDevice(userCode, bob);
      const approvedAt = standins.control.readLog().at(-1)?.seq ?? 0;
      const state = await waitForScreen(driven, "signedIn", 10_000);
      expect(state.title).toBe("Halvoren @ Bob");
      // The page keeps the 2 s interval (no poll was told to slow down) and
      // the first poll after the approval signs in, so the sign-in follows
      // the approval within one interval plus the exchange. Counted rather
      // than timed: a busy machine delays the screen, not the polls.
      const devicePolls = (afterSeq?: number) =>
        standins.control
          .readLog(afterSeq)
          .filter((entry) => entry.server === "auth" && entry.detail?.grant_type === DEVICE_GRANT_TYPE);
      expect(devicePolls().filter((entry) => entry.detail?.error === "slow_down")).toEqual([]);
      expect(devicePolls(approvedAt).map((entry) => entry.status)).toEqual([200]);
      await savedSecret(driven, "halvoren_access_token");
      // The previous account's cache is gone before Bob's session reads it.
      const rows = await invoke(driven, "plugin:sql|select", {
        db: "sqlite:halvoren.db",
        query: "SELECT id FROM cached_tenants",
        values: [],
      });
      expect(rows).toEqual({ ok: true, value: [] });
    } finally {
      standins.control.clearMethodRules("getMyTenants");
      standins.control.clearMethodRules("getChannels");
      await s.closeProgram(driven);
    }
  });

  it("signs in when the cache cannot be emptied, and leaves the rows it could not remove unread", async () => {
    const s = session();
    const driven = await s.openProgram();
    const sql = (query: string, values: Json[] = []) =>
      invoke(driven, "plugin:sql|execute", { db: "sqlite:halvoren.db", query, values });
    const cacheFile = join(s.home.configHome, APP_IDENTIFIER, "halvoren.db");
    try {
      await waitForBridge(driven);
      await signOutInPage(driven);
      await waitForScreen(driven, "login");
      await invokeOk(driven, "plugin:sql|load", { db: "sqlite:halvoren.db" });
      // Another account's message, in a table whose rows cannot be deleted.
      await sql(
        "INSERT OR REPLACE INTO cached_messages (id, channel_id, sender_id, type, content, created_at) VALUES ($1, $2, $3, 'text', 'left by Alice', '2025-01-01T00:00:00Z')",
        ["e2e-stuck", SEED.channels.aliceBob, alice],
      );
      // The page may not create triggers, so the test adds it from outside, beside the program's connection.
      await querySqlite(
        cacheFile,
        "CREATE TRIGGER IF NOT EXISTS e2e_stuck BEFORE DELETE ON cached_messages BEGIN SELECT RAISE(ABORT, 'held by the test'); END",
      );
      await waitFor(
        async () => (await driven.executeSync(`return document.querySelector(".login-qr-box img") !== null;`)) === true,
        { timeoutMs: 15_000, what: "the QR code" },
      );
      const userCode = await waitFor(() => standins.control.issuedUserCodes().at(-1) ?? null, {
        timeoutMs: 5_000,
        what: "a device code",
      });
      await standins.control.approveDevice(userCode, bob);
      expect(await waitForScreen(driven, "signedIn", 15_000)).toMatchObject({ title: "Halvoren @ Bob" });
      await keepScreenshot(s.env, "signin-qr-cache-stuck");
      const rows = await invoke(driven, "plugin:sql|select", {
        db: "sqlite:halvoren.db",
        query: "SELECT id FROM cached_messages",
        values: [],
      });
      expect(rows).toEqual({ ok: true, value: [{ id: "e2e-stuck" }] });
      // Not handed to Bob: the next start tries again before reading.
      expect(await driven.executeSync(`return localStorage.getItem("halvoren_cache_owner");`)).toBeNull();
    } finally {
      await querySqlite(cacheFile, "DROP TRIGGER IF EXISTS e2e_stuck").catch(() => undefined);
      await s.closeProgram(driven);
    }
  });
});

/** A picture of the screen, when HALVOREN_E2E_SHOTS names a folder for them. */
async function keepScreenshot(env: NodeJS.ProcessEnv, name: string): Promise<void> {
  const dir = process.env.HALVOREN_E2E_SHOTS;
  if (dir === undefined || dir === "") return;
  mkdirSync(dir, { recursive: true });
  await screenshot(env, join(dir, `${name}.png`));
}
