// Files dragged between the program and another application on the same X
// display: into the window (the page hears enter, over and drop with the
// paths) and out of it (the other application receives the file's URI and
// the page learns that it was dropped).
import { writeFileSync } from "node:fs";
import { join } from "node:path";

import { beforeAll, describe, expect, it } from "vitest";

import { waitForBridge } from "./harness/bridge.js";
import { runChecked } from "./harness/command.js";
import { ManagedProcess } from "./harness/process.js";
import { APP_IDENTIFIER, REPO_ROOT } from "./harness/program.js";
import { sleep, waitFor } from "./harness/wait.js";
import { useTestSession } from "./harness/vitest.js";
import type { WebDriverSession } from "./harness/webdriver.js";
import { mappedWindows } from "./harness/x11.js";

const session = useTestSession();
const PEER = join(REPO_ROOT, "e2e", "harness", "drag_peer.py");
// Inside the peer's window (see drag_peer.py) and inside the program's.
const AT_PEER = [1160, 200] as const;
const AT_PROGRAM = [500, 350] as const;

let driven: WebDriverSession;
let file: string;

beforeAll(async () => {
  const s = session();
  file = join(s.home.dataHome, "report.txt");
  writeFileSync(file, "quarterly numbers\n");
  driven = await s.openProgram();
  await showMainWindowAtTheOrigin();
});

async function startPeer(...args: string[]): Promise<ManagedProcess> {
  const s = session();
  const peer = ManagedProcess.start("drag-peer", "/usr/bin/python3", [PEER, ...args], { env: s.env, logFile: s.log });
  await peer.waitForOutput(/^ready$/m, 15_000, "stdout");
  return peer;
}

// Moves the pointer in small steps, as a hand would: drag sources and
// targets only notice motion they see.
async function glide(from: readonly [number, number], to: readonly [number, number]): Promise<void> {
  const steps = 12;
  for (let i = 1; i <= steps; i++) {
    const x = Math.round(from[0] + ((to[0] - from[0]) * i) / steps);
    const y = Math.round(from[1] + ((to[1] - from[1]) * i) / steps);
    await runChecked("xdotool", ["mousemove", String(x), String(y)], session().env);
    await sleep(50);
  }
  await sleep(200);
}

async function pointer(...args: string[]): Promise<void> {
  await runChecked("xdotool", args, session().env);
}

async function dropFromPeer(path: string): Promise<void> {
  await driven.executeAsync(`
    const done = arguments[0];
    window.__dropped = null;
    window.__SHELL_INTERNALS__.listen("shell://drag-drop", (payload) => { window.__dropped = payload; })
      .then(() => done(true));`);
  const peer = await startPeer("source", path);
  try {
    await pointer("mousemove", String(AT_PEER[0]), String(AT_PEER[1]));
    await pointer("mousedown", "1");
    await glide(AT_PEER, AT_PROGRAM);
    await pointer("mouseup", "1");
    await waitFor(async () => driven.executeSync("return window.__dropped;"), {
      timeoutMs: 10_000,
      what: "a drop event in the page",
    });
  } finally {
    await peer.stop();
  }
}

type Outcome = { value: unknown } | { error: string };

function errorOf(outcome: Outcome): string {
  return "error" in outcome ? outcome.error : `no error: ${JSON.stringify(outcome.value)}`;
}

// A file command as the page gives it, answered or refused.
async function fs(command: string, path: string): Promise<Outcome> {
  return (await driven.executeAsync(
    `
    const [command, path, done] = arguments;
    window.__SHELL_INTERNALS__.invoke("plugin:fs|" + command, { path }).then(
      (value) => done({ value: command === "stat" ? value.size : value }),
      (error) => done({ error: String(error) }),
    );`,
    [command, path],
  )) as Outcome;
}

async function showMainWindowAtTheOrigin(): Promise<void> {
  const s = session();
  await waitForBridge(driven);
  const [window] = await waitFor(
    async () => {
      const found = await mappedWindows(s.env, "^Halvoren$");
      return found.length === 1 ? found : null;
    },
    { timeoutMs: 15_000, what: "the main window" },
  );
  await runChecked("xdotool", ["windowmove", String(window?.id), "0", "0"], s.env);
}

describe("dragging files", () => {
  it("into the window: the page hears enter, over and drop with the file's path", async () => {
    await driven.executeAsync(`
      const done = arguments[0];
      window.__drags = [];
      const names = ["shell://drag-enter", "shell://drag-over", "shell://drag-drop", "shell://drag-leave"];
      Promise.all(names.map((name) =>
        window.__SHELL_INTERNALS__.listen(name, (payload) => window.__drags.push({ name, payload })),
      )).then(() => done(true));`);
    const peer = await startPeer("source", file);
    try {
      await pointer("mousemove", String(AT_PEER[0]), String(AT_PEER[1]));
      await pointer("mousedown", "1");
      await glide(AT_PEER, AT_PROGRAM);
      await pointer("mouseup", "1");

      const drags = await waitFor(
        async () => {
          const seen = (await driven.executeSync("return window.__drags;")) as { name: string; payload: unknown }[];
          return seen.some((event) => event.name === "shell://drag-drop") ? seen : null;
        },
        { timeoutMs: 10_000, what: "a drop event in the page" },
      );
      const names = drags.map((event) => event.name);
      expect(names[0]).toBe("shell://drag-enter");
      expect(names).toContain("shell://drag-over");
      expect(names.at(-1)).toBe("shell://drag-drop");
      expect(drags[0]?.payload).toMatchObject({ paths: [file] });
      const drop = drags.at(-1)?.payload as { paths: string[]; position: { x: number; y: number } };
      expect(drop.paths).toEqual([file]);
      // Where the pointer let go, in the web view's coordinates.
      expect(drop.position).toEqual({ x: AT_PROGRAM[0], y: AT_PROGRAM[1] });
    } finally {
      await peer.stop();
    }
  });

  it("out of the window: the other application receives the file and the page hears it was dropped", async () => {
    const peer = await startPeer("target");
    try {
      await pointer("mousemove", String(AT_PROGRAM[0]), String(AT_PROGRAM[1]));
      await pointer("mousedown", "1");
      await driven.executeSync(
        `
        window.__dragResult = null;
        window.__SHELL_INTERNALS__
          .invoke("plugin:drag|start_drag", { item: [arguments[0]], options: { mode: "copy" } })
          .then((answer) => { window.__dragResult = answer; }, (error) => { window.__dragResult = { error: String(error) }; });`,
        [file],
      );
      await sleep(300);
      await glide(AT_PROGRAM, AT_PEER);
      await pointer("mouseup", "1");

      await peer.waitForOutput(/^dropped /m, 10_000, "stdout");
      expect(peer.stdout).toContain(`dropped file://${file}`);
      const result = await waitFor(async () => driven.executeSync("return window.__dragResult;"), {
        timeoutMs: 10_000,
        what: "the drag's result in the page",
      });
      expect(result).toEqual({ result: "dropped" });
    } finally {
      await peer.stop();
    }
  });

  it("a dropped file stays readable by the page after a restart, and the shell's record of it never is", async () => {
    const s = session();
    const dropped = join(s.home.dataHome, "draft.txt");
    const notDropped = join(s.home.dataHome, "diary.txt");
    writeFileSync(dropped, "draft to send\n");
    writeFileSync(notDropped, "private\n");
    const store = join(s.home.dataHome, APP_IDENTIFIER, "shell", "chosen-files.json");
    expect(errorOf(await fs("read_text_file", dropped))).toContain("path not allowed");

    await dropFromPeer(dropped);
    expect(await fs("read_text_file", dropped)).toEqual({ value: "draft to send\n" });

    await s.closeProgram(driven);
    driven = await s.openProgram();
    await showMainWindowAtTheOrigin();
    // What a retry of an interrupted send does with its stored path.
    expect(await fs("stat", dropped)).toEqual({ value: 14 });
    expect(await fs("read_text_file", dropped)).toEqual({ value: "draft to send\n" });
    expect(errorOf(await fs("read_text_file", notDropped))).toContain("path not allowed");
    for (const command of ["read_text_file", "exists", "stat"])
      expect(errorOf(await fs(command, store))).toContain("path not allowed");
  });
});
