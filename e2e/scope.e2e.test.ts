// What the page can reach through the shell in the real program, with the
// stand-ins on the local profile's ports: the configured servers yes, other
// services on this machine's loopback network (the stand-ins' control API,
// the WebDriver port) no; files the user dropped on the window or chose in
// a file dialog yes, any other file outside the program's folders no.
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { SEED, startStandins, type Standins } from "../standin/index.ts";
import { localRunOptions } from "../standin/options.ts";
import type { FetchAnswer, Outcome } from "./fixtures/shell-probe/probe.ts";
import { waitForBridge } from "./harness/bridge.js";
import { runChecked } from "./harness/command.js";
import type { Json } from "./harness/json.js";
import { servePageModule, type ServedModule } from "./harness/pageModule.js";
import { ManagedProcess } from "./harness/process.js";
import { REPO_ROOT } from "./harness/program.js";
import { sleep, waitFor } from "./harness/wait.js";
import { useTestSession } from "./harness/vitest.js";
import type { WebDriverSession } from "./harness/webdriver.js";
import { mappedWindows } from "./harness/x11.js";

const session = useTestSession();
let standins: Standins;
let driven: WebDriverSession;
let probe: ServedModule;

beforeAll(async () => {
  probe = await servePageModule("e2e/fixtures/shell-probe/probe.ts");
  const { ports, ...options } = localRunOptions(SEED.users.alice);
  standins = await startStandins({ ...options, ports });
  driven = await session().openProgram();
  await waitForBridge(driven);
});
afterAll(async () => {
  await standins?.stop();
  await probe?.stop();
});

const CALL_PROBE = `
const [url, name, args, done] = arguments;
import(url)
  .then((probe) => probe[name](...args))
  .then((value) => done(value === undefined ? null : value), (error) => done({ ok: false, error: String(error) }));`;

function call<T>(name: string, ...args: Json[]): Promise<T> {
  return driven.executeAsync(CALL_PROBE, [probe.url, name, args]) as Promise<T>;
}

const fetchFromPage = (url: string) => call<Outcome<FetchAnswer>>("fetchThroughShell", { url });
const readFromPage = (path: string) => call<Outcome<string>>("readText", path);
const writeFromPage = (path: string, text: string) => call<Outcome<null>>("writeText", path, text);

const localRefusal = (url: string, what: string) =>
  `url not allowed: ${url} leads to ${what}, a loopback or link-local address that only the program's own servers may use`;
const pathRefusal = (path: string) => `path not allowed on the configured scope: ${path}`;

describe("http from the page", () => {
  it("reaches the API server", async () => {
    const answer = await fetchFromPage(`${standins.urls.api}/api/v1/users/me`);
    // No token: the API server itself answers, which is all that counts here.
    expect(answer).toMatchObject({ ok: true, value: { status: 401 } });
  });

  it("does not reach the stand-ins' control API", async () => {
    const url = `${standins.urls.control}/log`;
    expect(await fetchFromPage(url)).toEqual({ ok: false, error: localRefusal(url, "127.0.0.1") });
  });

  it("does not reach the WebDriver port", async () => {
    const url = `${session().driver?.client.baseUrl ?? ""}/status`;
    expect(await fetchFromPage(url)).toEqual({ ok: false, error: localRefusal(url, "127.0.0.1") });
  });
});

describe("files from the page", () => {
  it.each([
    { name: "the system's accounts", path: () => "/etc/passwd" },
    { name: "the keyring folder", path: () => join(session().home.dataHome, "keyrings", "login.keyring") },
    { name: "a file in the user's documents", path: () => join(session().home.home, "Documents", "notes.txt") },
  ])("does not read $name", async ({ path }) => {
    const file = path();
    if (file.startsWith(session().home.home)) {
      mkdirSync(join(file, ".."), { recursive: true });
      writeFileSync(file, "private");
    }
    expect(await readFromPage(file)).toEqual({ ok: false, error: pathRefusal(file) });
  });

  it("reads a file once the user has dropped it on the window", async () => {
    const s = session();
    const file = join(s.home.home, "Desktop", "dropped.txt");
    mkdirSync(join(file, ".."), { recursive: true });
    writeFileSync(file, "dropped from the desktop\n");
    expect(await readFromPage(file)).toEqual({ ok: false, error: pathRefusal(file) });

    const [window] = await waitFor(
      async () => {
        const found = await mappedWindows(s.env, "^Halvoren$");
        return found.length === 1 ? found : null;
      },
      { timeoutMs: 15_000, what: "the main window" },
    );
    await runChecked("xdotool", ["windowmove", String(window?.id), "0", "0"], s.env);
    await driven.executeAsync(`
      const done = arguments[0];
      window.__dropped = null;
      window.__SHELL_INTERNALS__.listen("shell://drag-drop", (payload) => { window.__dropped = payload; })
        .then(() => done(true));`);
    const peer = ManagedProcess.start(
      "drag-peer",
      "/usr/bin/python3",
      [join(REPO_ROOT, "e2e", "harness", "drag_peer.py"), "source", file],
      { env: s.env, logFile: s.log },
    );
    try {
      await peer.waitForOutput(/^ready$/m, 15_000, "stdout");
      // From inside the peer's window (see drag_peer.py) into the program's,
      // in small steps as a hand moves.
      const from = [1160, 200];
      const to = [500, 350];
      await runChecked("xdotool", ["mousemove", String(from[0]), String(from[1])], s.env);
      await runChecked("xdotool", ["mousedown", "1"], s.env);
      for (let i = 1; i <= 12; i++) {
        const x = Math.round(from[0] + ((to[0] - from[0]) * i) / 12);
        const y = Math.round(from[1] + ((to[1] - from[1]) * i) / 12);
        await runChecked("xdotool", ["mousemove", String(x), String(y)], s.env);
        await sleep(50);
      }
      await sleep(200);
      await runChecked("xdotool", ["mouseup", "1"], s.env);
      const dropped = await waitFor(async () => driven.executeSync("return window.__dropped;"), {
        timeoutMs: 10_000,
        what: "the drop in the page",
      });
      expect(dropped).toMatchObject({ paths: [file] });
    } finally {
      await peer.stop();
    }
    expect(await readFromPage(file)).toEqual({ ok: true, value: "dropped from the desktop\n" });
    // Only the dropped file: its neighbour stays closed.
    const neighbour = join(s.home.home, "Desktop", "neighbour.txt");
    writeFileSync(neighbour, "not dropped");
    expect(await readFromPage(neighbour)).toEqual({ ok: false, error: pathRefusal(neighbour) });
  });

  // The chooser runs in the program itself (no desktop portal here): the
  // path is typed into its location field as a user would.
  async function chooseInDialog(command: "open" | "save", title: string, path: string): Promise<unknown> {
    const s = session();
    await driven.executeSync(
      `window.__chosen = undefined;
       window.__SHELL_INTERNALS__.invoke(arguments[0], { title: arguments[1] }).then(
         (value) => { window.__chosen = { ok: true, value }; },
         (error) => { window.__chosen = { ok: false, error: String(error) }; });
       return null;`,
      [`plugin:dialog|${command}`, title],
    );
    const [dialog] = await waitFor(
      async () => {
        const found = await mappedWindows(s.env, `^${title}$`);
        return found.length === 1 ? found : null;
      },
      { timeoutMs: 15_000, what: `the ${command} dialog` },
    );
    await runChecked("xdotool", ["windowfocus", "--sync", String(dialog?.id)], s.env);
    if (command === "open") await runChecked("xdotool", ["key", "ctrl+l"], s.env);
    else await runChecked("xdotool", ["key", "ctrl+a"], s.env);
    await runChecked("xdotool", ["type", "--delay", "20", path], s.env);
    await sleep(300);
    await runChecked("xdotool", ["key", "Return"], s.env);
    return waitFor(async () => driven.executeSync("return window.__chosen ?? null;"), {
      timeoutMs: 10_000,
      what: `the ${command} dialog's answer`,
    });
  }

  it("reads a file the user chose in the open dialog, and writes where the user chose to save", async () => {
    const s = session();
    const picked = join(s.home.home, "Pictures", "picked.txt");
    mkdirSync(join(picked, ".."), { recursive: true });
    writeFileSync(picked, "picked in the dialog\n");
    expect(await readFromPage(picked)).toEqual({ ok: false, error: pathRefusal(picked) });
    expect(await chooseInDialog("open", "Probe open", picked)).toEqual({ ok: true, value: picked });
    expect(await readFromPage(picked)).toEqual({ ok: true, value: "picked in the dialog\n" });

    const target = join(s.home.home, "Pictures", "saved.txt");
    expect(await writeFromPage(target, "saved by the page")).toEqual({ ok: false, error: pathRefusal(target) });
    expect(await chooseInDialog("save", "Probe save", target)).toEqual({ ok: true, value: target });
    expect(await writeFromPage(target, "saved by the page")).toEqual({ ok: true, value: null });
    expect(readFileSync(target, "utf8")).toBe("saved by the page");
  });
});
