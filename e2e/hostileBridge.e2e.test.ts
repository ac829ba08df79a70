// Hostile input from the page through the real program's bridge: messages
// nested far too deep, commands the program does not bring, SQL that would
// reach other files. The program must answer each with a clear error and
// keep running. Then a cache file overwritten with garbage: the next start
// moves it aside, says so, and the page's cache works again.
import { existsSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { invoke, invokeOk, waitForBridge } from "./harness/bridge.js";
import { APP_IDENTIFIER } from "./harness/program.js";
import { useTestSession } from "./harness/vitest.js";
import type { WebDriverSession } from "./harness/webdriver.js";

const session = useTestSession();

const TOO_DEEP = "bridge message refused: it is nested deeper than 64 levels";

// Runs `body` (an async function body with `shell` in scope) in the page and
// answers what it returns, or the text it threw or rejected with.
async function inPage(driven: WebDriverSession, body: string): Promise<unknown> {
  return driven.executeAsync(
    `const done = arguments[0];
     const shell = window.__SHELL_INTERNALS__;
     const deep = (levels) => { let value = []; for (let i = 1; i < levels; i++) value = [value]; return value; };
     (async () => { ${body} })().then(
       (value) => done({ value: value === undefined ? null : value }),
       (error) => done({ rejected: typeof error === "string" ? error : "non-string: " + String(error) }),
     );`,
    [],
  );
}

describe("hostile bridge input", () => {
  let driven: WebDriverSession;

  beforeAll(async () => {
    driven = await session().openProgram();
    await waitForBridge(driven);
  });
  afterAll(async () => {
    if (driven) await session().closeProgram(driven);
  });

  it.each([
    {
      name: "a raw message of 200000 opening brackets",
      body: `return JSON.parse(await window.webkit.messageHandlers.shell.postMessage("[".repeat(200000)));`,
      answer: { value: { ok: false, error: TOO_DEEP } },
    },
    {
      name: "a raw message nested 200000 levels and closed again",
      body: `return JSON.parse(await window.webkit.messageHandlers.shell.postMessage(
               '{"cmd":"plugin:event|emit","args":{"event":"x","payload":' + "[".repeat(200000) + "]".repeat(200000) + "}}"));`,
      answer: { value: { ok: false, error: TOO_DEEP } },
    },
    {
      name: "arguments nested 100 levels through invoke",
      body: `return await shell.invoke("plugin:event|emit", { event: "x", payload: deep(100) });`,
      answer: { rejected: TOO_DEEP },
    },
    {
      name: "arguments nested 100 levels through the byte channel",
      body: `return await shell.invokeBytes("plugin:event|emit", { event: "x", payload: deep(100) }, new Uint8Array(1));`,
      answer: { rejected: TOO_DEEP },
    },
  ])("refuses $name and keeps running", async ({ body, answer }) => {
    expect(await inPage(driven, body)).toEqual(answer);
    expect(await invokeOk(driven, "plugin:app|name")).toBe("Halvoren");
  });

  it("refuses arguments nested 200000 levels through invoke with a text", async () => {
    const answer = (await inPage(
      driven,
      `return await shell.invoke("plugin:event|emit", { event: "x", payload: deep(200000) });`,
    )) as { rejected?: string };
    // Either the page cannot even turn them into JSON, or the shell refuses them.
    expect(answer.rejected).toMatch(/^(arguments of plugin:event\|emit are not JSON: |bridge message refused)/);
    expect(await invokeOk(driven, "plugin:app|name")).toBe("Halvoren");
  });

  it("still carries arguments of ordinary depth", async () => {
    const payload = { a: [{ b: [{ c: [1, 2, { d: "[[{{" }] }] }] };
    expect(
      await inPage(
        driven,
        `return await shell.invoke("plugin:event|emit", { event: "probe", payload: ${JSON.stringify(payload)} });`,
      ),
    ).toEqual({ value: null });
  });

  it.each([
    { cmd: "plugin:menu|new", error: "Command plugin:menu|new is not available in this program" },
    { cmd: "plugin:tray|set_icon", error: "Command plugin:tray|set_icon is not available in this program" },
    { cmd: "plugin:image|from_bytes", error: "Command plugin:image|from_bytes is not available in this program" },
    {
      cmd: "plugin:app|register_listener",
      error: "Command plugin:app|register_listener is not available in this program",
    },
    { cmd: "plugin:fs|rename", error: "Command plugin:fs|rename not allowed by ACL" },
    { cmd: "no_such_command", error: "Command no_such_command not found" },
  ])("answers $cmd with “$error”", async ({ cmd, error }) => {
    expect(await invoke(driven, cmd, {})).toEqual({ ok: false, error });
  });

  it.each([
    { name: "ATTACH", query: (dir: string) => `ATTACH DATABASE '${dir}/stolen.db' AS stolen`, file: "stolen.db" },
    { name: "VACUUM INTO", query: (dir: string) => `VACUUM INTO '${dir}/copy.db'`, file: "copy.db" },
  ])("refuses $name from the page and writes no file", async ({ query, file }) => {
    const dir = session().home.work;
    await invokeOk(driven, "plugin:sql|load", { db: "sqlite:halvoren.db" });
    const answer = await invoke(driven, "plugin:sql|execute", {
      db: "sqlite:halvoren.db",
      query: query(dir),
      values: [],
    });
    expect(answer.ok).toBe(false);
    expect(answer.ok ? "" : answer.error).toContain(
      "(a statement may not attach or detach databases, VACUUM INTO a file, load extensions, set pragmas or create triggers)",
    );
    expect(existsSync(join(dir, file))).toBe(false);
  });
});

describe("a cache file overwritten with garbage", () => {
  it("is moved aside at the next start, the log says so, and the page's cache works", async () => {
    const s = session();
    const dir = join(s.home.configHome, APP_IDENTIFIER);
    const file = join(dir, "halvoren.db");

    let driven = await s.openProgram();
    await waitForBridge(driven);
    await s.closeProgram(driven);
    expect(existsSync(file)).toBe(true);
    // The file as another program left it: garbage, and no log beside it
    // (a log holding the first page would still serve the old database).
    for (const name of ["halvoren.db-wal", "halvoren.db-shm"]) rmSync(join(dir, name), { force: true });
    const garbage = Buffer.alloc(16384, "garbage!");
    writeFileSync(file, garbage);

    const program = s.startProgram([], { HALVOREN_STARTUP_TRACE: "1" });
    try {
      await program.waitForOutput(
        /halvoren\.db is not a database; moved it to .*halvoren\.db\.corrupt-\S+ and created a new one/,
        30_000,
        "stderr",
      );
      await program.waitForOutput(/^first-bridge-call$/m, 30_000, "stderr");
    } finally {
      await program.stop();
      await s.waitForNoProgram();
    }
    const aside = readdirSync(dir).filter((name) => name.startsWith("halvoren.db.corrupt-"));
    expect(aside).toHaveLength(1);
    expect(readFileSync(join(dir, aside[0]))).toEqual(garbage);

    // The page opened the rebuilt cache at boot: it reads and writes.
    driven = await s.openProgram();
    try {
      await waitForBridge(driven);
      expect(
        await invokeOk(driven, "plugin:sql|select", {
          db: "sqlite:halvoren.db",
          query: "SELECT count(*) AS n FROM _schema_migrations WHERE success",
          values: [],
        }),
      ).toEqual([{ n: 5 }]);
      await invokeOk(driven, "plugin:sql|execute", {
        db: "sqlite:halvoren.db",
        query: "INSERT INTO cached_tenants (id, json, sort_order) VALUES ($1, $2, 0)",
        values: ["t1", "{}"],
      });
      expect(
        await invokeOk(driven, "plugin:sql|select", {
          db: "sqlite:halvoren.db",
          query: "SELECT id FROM cached_tenants",
          values: [],
        }),
      ).toEqual([{ id: "t1" }]);
    } finally {
      await s.closeProgram(driven);
    }
  });
});
