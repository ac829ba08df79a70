// The program's shell as a user and the page see it: its main window, the
// entry page, the command bridge's answers and refusals, the secret store
// and the local cache database, all through the real program.
import { existsSync } from "node:fs";
import { join } from "node:path";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { invoke, waitForBridge, type InvokeResult } from "./harness/bridge.js";
import { runChecked } from "./harness/command.js";
import type { Json } from "./harness/json.js";
import { APP_IDENTIFIER } from "./harness/program.js";
import { querySqlite } from "./harness/sqlite.js";
import { sleep, waitFor } from "./harness/wait.js";
import type { WebDriverSession } from "./harness/webdriver.js";
import { useTestSession } from "./harness/vitest.js";
import { mappedWindows, minimumSize } from "./harness/x11.js";

const session = useTestSession();

const TITLE = "^Halvoren$";
const VERSION = "1.0.60";

async function oneMappedWindow(): Promise<Awaited<ReturnType<typeof mappedWindows>>[number]> {
  const env = session().env;
  const windows = await waitFor(
    async () => {
      const found = await mappedWindows(env, TITLE);
      return found.length > 0 ? found : null;
    },
    { timeoutMs: 15_000, what: "a mapped window titled Halvoren" },
  );
  expect(windows).toHaveLength(1);
  return windows[0];
}

describe("started directly", () => {
  // Started without the driver: automation must not be what decides
  // whether the window shows. The visible start is the control that shows
  // the window query would see the window if it were there.
  it.each([
    { args: [], mapped: 1, name: "without flags shows its window" },
    { args: ["--hidden"], mapped: 0, name: "with --hidden maps no window" },
  ])("$name", async ({ args, mapped }) => {
    const s = session();
    const program = s.startProgram(args, { HALVOREN_STARTUP_TRACE: "1" });
    try {
      // The page has loaded and called the bridge, so start-up is done.
      await program.waitForOutput(/^first-bridge-call$/m, 30_000, "stderr");
      if (mapped > 0) {
        await oneMappedWindow();
      } else {
        // Give a late show every chance to happen before looking.
        await sleep(1500);
        expect(await mappedWindows(s.env, TITLE)).toEqual([]);
      }
      expect(program.running(), `the program ended: ${program.describeExit()}\n${program.tail()}`).toBe(true);
    } finally {
      await program.stop();
      await s.waitForNoProgram();
    }
  });
});

describe("driven by WebKitWebDriver", () => {
  let driven: WebDriverSession;

  beforeAll(async () => {
    driven = await session().openProgram();
    await waitForBridge(driven);
  });

  afterAll(async () => {
    if (driven) await session().closeProgram(driven);
  });

  it("shows one main window titled Halvoren, 1000 x 700, no smaller than 400 x 500", async () => {
    const window = await oneMappedWindow();
    expect({ width: window.width, height: window.height }).toEqual({ width: 1000, height: 700 });
    expect(await minimumSize(session().env, window.id)).toEqual({ width: 400, height: 500 });
    expect(await driven.windowHandles()).toHaveLength(1);
    expect(await driven.windowRect()).toMatchObject({ width: 1000, height: 700 });
  });

  it("loads the entry page from shell://localhost, and its module script runs", async () => {
    expect(await driven.title()).toBe("Halvoren");
    const page = await driven.executeSync(`
      const shell = window.__SHELL_INTERNALS__;
      return {
        protocol: location.protocol,
        host: location.host,
        path: location.pathname,
        root: document.querySelectorAll("div#root").length,
        moduleScripts: document.querySelectorAll('script[type="module"]').length,
        label: shell.metadata.currentWindow.label,
        listen: typeof shell.listen,
      };`);
    expect(page).toEqual({
      protocol: "shell:",
      host: "localhost",
      path: "/index.html",
      root: 1,
      moduleScripts: 1,
      label: "main",
      listen: "function",
    });
    // The module renders the sign-in screen into #root once it has read the session from the bridge.
    await waitFor(
      async () =>
        (await driven.executeSync('return document.querySelector("#root .login-container") !== null;')) === true,
      { timeoutMs: 10_000, what: "#root to show the sign-in screen" },
    );
    // The session's locale is C: the page speaks English and says so.
    expect(await driven.executeSync("return document.documentElement.lang;")).toBe("en");
  });

  it.each<{ cmd: string; args: { [key: string]: Json }; expected: InvokeResult }>([
    { cmd: "plugin:app|version", args: {}, expected: { ok: true, value: VERSION } },
    {
      cmd: "plugin:fs|rename",
      args: { oldPath: "/tmp/halvoren-e2e-a", newPath: "/tmp/halvoren-e2e-b" },
      expected: { ok: false, error: "Command plugin:fs|rename not allowed by ACL" },
    },
    { cmd: "no_such_cmd", args: {}, expected: { ok: false, error: "Command no_such_cmd not found" } },
    // Names match exactly, letter case included.
    { cmd: "Secure_get", args: { key: "x" }, expected: { ok: false, error: "Command Secure_get not found" } },
  ])("$cmd", async ({ cmd, args, expected }) => {
    expect(await invoke(driven, cmd, args)).toEqual(expected);
  });
});

describe("secret store", () => {
  it("keeps a secret in the keyring across program runs, the last write winning", async () => {
    const s = session();
    const key = `e2e_secret_${Date.now()}`;
    let driven = await s.openProgram();
    await waitForBridge(driven);
    expect(await invoke(driven, "secure_get", { key })).toEqual({ ok: true, value: null });
    expect(await invoke(driven, "secure_set", { key, value: "first" })).toEqual({ ok: true, value: null });
    expect(await invoke(driven, "secure_set", { key, value: "second ✓" })).toEqual({ ok: true, value: null });
    expect(await invoke(driven, "secure_get", { key })).toEqual({ ok: true, value: "second ✓" });
    await s.closeProgram(driven);
    // Other clients of the keyring find it under the application's name.
    expect(await runChecked("secret-tool", ["lookup", "service", APP_IDENTIFIER, "account", key], s.env)).toBe(
      "second ✓",
    );

    // A new process can only find it in the keyring daemon.
    driven = await s.openProgram();
    await waitForBridge(driven);
    expect(await invoke(driven, "secure_get", { key })).toEqual({ ok: true, value: "second ✓" });
    expect(await invoke(driven, "secure_delete", { key })).toEqual({ ok: true, value: null });
    expect(await invoke(driven, "secure_get", { key })).toEqual({ ok: true, value: null });
    expect(await invoke(driven, "secure_delete", { key })).toEqual({ ok: true, value: null });
    await s.closeProgram(driven);
  });
});

describe("cache database", () => {
  it("plugin:sql|load creates halvoren.db in the configuration directory with five migrations applied", async () => {
    const s = session();
    const file = join(s.home.configHome, APP_IDENTIFIER, "halvoren.db");
    const driven = await s.openProgram();
    await waitForBridge(driven);
    const load = await invoke(driven, "plugin:sql|load", { db: "sqlite:halvoren.db" });
    expect(load.ok, JSON.stringify(load)).toBe(true);
    await s.closeProgram(driven);

    expect(existsSync(file), `${file} exists`).toBe(true);
    const migrations = await querySqlite(
      file,
      "SELECT version, description, success, length(checksum) AS checksum_bytes, execution_time FROM _schema_migrations ORDER BY version",
    );
    const leading = [
      "create initial tables",
      "create pending_messages",
      "pending_messages.preview_data_url",
      "pending_messages.preview_w/h",
      "cached_tenants",
    ];
    expect(migrations.map((m) => m.version)).toEqual([1, 2, 3, 4, 5]);
    migrations.forEach((m, i) => {
      expect(String(m.description).startsWith(leading[i]), `description of ${m.version}: ${m.description}`).toBe(true);
      expect(m).toMatchObject({ success: 1, checksum_bytes: 48 });
      expect(m.execution_time).not.toBe(-1);
    });
    const tables = await querySqlite(file, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    expect(tables.map((t) => t.name)).toEqual([
      "_schema_migrations",
      "cached_channels",
      "cached_friends",
      "cached_messages",
      "cached_tenants",
      "pending_messages",
    ]);
    expect(await querySqlite(file, "PRAGMA journal_mode")).toEqual([{ journal_mode: "wal" }]);
  });
});
